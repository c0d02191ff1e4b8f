// The console on Windows: the standard handles, read and written in binary.
#include "platform/system_console.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>

namespace cat {

namespace {

// A process started without a standard handle has none (null) or an invalid one.
HANDLE standardHandle(DWORD which) {
  const HANDLE h = ::GetStdHandle(which);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && ::GetFileType(h) == FILE_TYPE_CHAR && ::GetConsoleMode(h, &mode);
}

// Writes all the bytes; false with the error in `error` when a write fails.
bool writeAll(HANDLE h, const char* p, size_t n, DWORD& error) {
  while (n > 0) {
    if (h == nullptr) {
      error = ERROR_INVALID_HANDLE;
      return false;
    }
    DWORD w = 0;
    if (!::WriteFile(h, p, static_cast<DWORD>(std::min<size_t>(n, 1u << 20)), &w, nullptr)) {
      error = ::GetLastError();
      return false;
    }
    if (w == 0) {
      error = ERROR_WRITE_FAULT;
      return false;
    }
    p += w;
    n -= w;
  }
  return true;
}

// The system's text for an error, without its closing full stop and line end.
std::string reasonOf(DWORD error) {
  char text[256];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
  return n > 0 ? std::string(text, n) : "error " + std::to_string(error);
}

}  // namespace

void keepStandardStreams() {}

SystemConsole::SystemConsole()
    : inHandle_(standardHandle(STD_INPUT_HANDLE)),
      outHandle_(standardHandle(STD_OUTPUT_HANDLE)),
      errHandle_(standardHandle(STD_ERROR_HANDLE)),
      inTty_(isConsole(inHandle_)),
      outTty_(isConsole(outHandle_)) {}

SystemConsole::~SystemConsole() { flush(); }

bool SystemConsole::inputReady() {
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

LineRead SystemConsole::readLine(std::string& line, size_t keep, const std::function<void()>& beforeWait) {
  line.clear();
  if (inHandle_ == nullptr) return LineRead::End;  // no standard input: nothing to read
  auto wait = [&beforeWait] {
    if (beforeWait) beforeWait();
  };
  auto more = [this, &wait](std::string& in) {
    if (!inputReady()) wait();
    char buf[4096];
    DWORD got = 0;
    if (!::ReadFile(inHandle_, buf, sizeof buf, &got, nullptr)) {
      const DWORD e = ::GetLastError();
      // The writer of a pipe has gone, or the handle is none: the input has ended.
      if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF || e == ERROR_INVALID_HANDLE) return LineBuffer::Got::End;
      return LineBuffer::Got::Failed;
    }
    if (got == 0) return LineBuffer::Got::End;
    in.append(buf, got);
    return LineBuffer::Got::Bytes;
  };
  return lines_.readLine(line, keep, more, wait);
}

void SystemConsole::writeOut(std::string_view bytes) {
  out_ += bytes;
}

void SystemConsole::writeErr(const std::string& bytes) {
  flush();
  DWORD error = 0;
  writeAll(errHandle_, bytes.data(), bytes.size(), error);  // nowhere to tell of a failure here
}

void SystemConsole::writeStdout(const char* p, size_t n) {
  if (outState_.kind != OutState::Written) return;  // what follows a failed write is not shown either
  DWORD error = 0;
  if (writeAll(outHandle_, p, n, error)) return;
  // The reader of a pipe has gone: the program ends as a POSIX one does by SIGPIPE, without a word.
  outState_.kind = error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? OutState::ReaderGone : OutState::Refused;
  outState_.reason = reasonOf(error);
}

}  // namespace cat

#endif
