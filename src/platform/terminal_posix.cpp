// The terminal test of standard error on POSIX.
#include "platform/terminal.h"

#include <unistd.h>

namespace cat {

bool stderrIsTerminal() { return ::isatty(2) == 1; }

}  // namespace cat
