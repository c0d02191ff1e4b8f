// Whether standard error is a terminal, for tools that show progress there only then. One
// declaration; terminal_posix.cpp and terminal_windows.cpp implement it.
#pragma once

namespace cat {

bool stderrIsTerminal();

}  // namespace cat
