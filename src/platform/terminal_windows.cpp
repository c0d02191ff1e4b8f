// The terminal test of standard error on Windows: a console, not a file or a pipe.
#include "platform/terminal.h"

#include <windows.h>

namespace cat {

bool stderrIsTerminal() {
  const HANDLE h = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_CHAR && ::GetConsoleMode(h, &mode);
}

}  // namespace cat
