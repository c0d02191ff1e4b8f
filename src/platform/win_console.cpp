// The console on the standard handles.
#include "platform/win_console.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>

namespace cat {

namespace {
// Console input and output over the three standard handles. Output gathers in outBuf_ until flush,
// the destructor or an error message sends it through writeAll; input comes in blocks of up to
// 4096 bytes, which lines_ cuts into lines. The handles must be set before isConsole tests them,
// and the member order in the class gives that.
bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return ::GetFileType(h) == FILE_TYPE_CHAR && ::GetConsoleMode(h, &mode);
}
void writeAll(HANDLE h, const char* p, size_t n) {
  while (n > 0) {
    DWORD w = 0;
    // A failed write drops the rest, and so does one that takes no bytes: without the w == 0 test
    // it would loop for ever.
    if (!::WriteFile(h, p, static_cast<DWORD>(std::min<size_t>(n, 1u << 20)), &w, nullptr) || w == 0) return;
    p += w;
    n -= w;
  }
}
}  // namespace

WinConsole::WinConsole()
    : in_(::GetStdHandle(STD_INPUT_HANDLE)),
      out_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      err_(::GetStdHandle(STD_ERROR_HANDLE)),
      inTty_(isConsole(in_)),
      outTty_(isConsole(out_)) {}

WinConsole::~WinConsole() { flush(); }

bool WinConsole::readLine(std::string& line, size_t keep) {
  return lines_.readLine(line, keep, [this](std::string& in) {
    char buf[4096];
    DWORD got = 0;
    if (!::ReadFile(in_, buf, sizeof buf, &got, nullptr) || got == 0) return false;
    in.append(buf, got);
    return true;
  });
}

bool WinConsole::inputReady() {
  if (lines_.holdsLine()) return true;
  switch (::GetFileType(in_)) {
    case FILE_TYPE_DISK: return true;
    case FILE_TYPE_PIPE: {
      DWORD avail = 0;
      if (!::PeekNamedPipe(in_, nullptr, 0, nullptr, &avail, nullptr)) return true;  // ended: a read returns at once
      return avail > 0;
    }
    default: return false;  // a console waits for its user
  }
}

void WinConsole::writeOut(std::string_view bytes) {
  outBuf_ += bytes;
}

void WinConsole::writeErr(const std::string& bytes) {
  // Pending output goes first, so that text and errors keep their order.
  flush();
  writeAll(err_, bytes.data(), bytes.size());
}

void WinConsole::flush() {
  if (outBuf_.empty()) return;
  writeAll(out_, outBuf_.data(), outBuf_.size());
  outBuf_.clear();
}

}  // namespace cat

#endif
