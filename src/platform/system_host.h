// The host of the machine the program runs on: the POSIX host with the console on file
// descriptors 0, 1 and 2, or the Windows host with the console on the standard handles.
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/win_host.h"
namespace cat {
using SystemHost = WinHost;
using SystemConsole = WinConsole;
}  // namespace cat
#else
#include "platform/consoles.h"
#include "platform/posix_host.h"
namespace cat {
using SystemHost = PosixHost;
using SystemConsole = FdConsole;
}  // namespace cat
#endif

namespace cat {
// The program's command-line words, in UTF-8.
std::vector<std::string> commandLine(int argc, char** argv);
}  // namespace cat
