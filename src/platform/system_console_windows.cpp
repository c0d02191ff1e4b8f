// The console on Windows: the standard handles, read and written in binary.
#include "platform/system_console.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>

namespace cat {

namespace {
bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return ::GetFileType(h) == FILE_TYPE_CHAR && ::GetConsoleMode(h, &mode);
}
void writeAll(HANDLE h, const char* p, size_t n) {
  while (n > 0) {
    DWORD w = 0;
    if (!::WriteFile(h, p, static_cast<DWORD>(std::min<size_t>(n, 1u << 20)), &w, nullptr) || w == 0) return;
    p += w;
    n -= w;
  }
}
}  // namespace

SystemConsole::SystemConsole()
    : inHandle_(::GetStdHandle(STD_INPUT_HANDLE)),
      outHandle_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      errHandle_(::GetStdHandle(STD_ERROR_HANDLE)),
      inTty_(isConsole(inHandle_)),
      outTty_(isConsole(outHandle_)) {}

SystemConsole::~SystemConsole() { flush(); }

bool SystemConsole::readLine(std::string& line, size_t keep) {
  return lines_.readLine(line, keep, [this](std::string& in) {
    char buf[4096];
    DWORD got = 0;
    if (!::ReadFile(inHandle_, buf, sizeof buf, &got, nullptr) || got == 0) return false;
    in.append(buf, got);
    return true;
  });
}

bool SystemConsole::inputReady() {
  if (lines_.holdsLine()) return true;
  switch (::GetFileType(inHandle_)) {
    case FILE_TYPE_DISK: return true;
    case FILE_TYPE_PIPE: {
      DWORD avail = 0;
      if (!::PeekNamedPipe(inHandle_, nullptr, 0, nullptr, &avail, nullptr)) return true;  // ended: a read returns at once
      return avail > 0;
    }
    default: return false;  // a console waits for its user
  }
}

void SystemConsole::writeOut(std::string_view bytes) {
  out_ += bytes;
}

void SystemConsole::writeErr(const std::string& bytes) {
  flush();
  writeAll(errHandle_, bytes.data(), bytes.size());
}

void SystemConsole::flush() {
  if (out_.empty()) return;
  writeAll(outHandle_, out_.data(), out_.size());
  out_.clear();
}

void SystemConsole::flushWith(std::string_view bytes) {
  if (!out_.empty()) {
    out_ += bytes;
    return flush();
  }
  if (!bytes.empty()) writeAll(outHandle_, bytes.data(), bytes.size());
}

}  // namespace cat

#endif
