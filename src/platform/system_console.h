// The console of the machine the program runs on: FdConsole on POSIX, WinConsole on Windows.
#pragma once

#ifdef _WIN32
#include "platform/win_console.h"
namespace cat {
using SystemConsole = WinConsole;
}  // namespace cat
#else
#include "platform/fd_console.h"
namespace cat {
using SystemConsole = FdConsole;
}  // namespace cat
#endif
