// The terminal test of standard error.
#include "platform/terminal.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cat {

bool stderrIsTerminal() {
#ifdef _WIN32
  const HANDLE h = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_CHAR && ::GetConsoleMode(h, &mode);
#else
  return ::isatty(2) == 1;
#endif
}

}  // namespace cat
