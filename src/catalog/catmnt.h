// The program's entry (CATMNT): start-up, the menu loop and FINISH. The whole program runs on a
// host given by the caller, so that a session can run in-process.
#pragma once

#include "platform/host.h"

namespace cat {

// Runs the program to its end and returns the exit status.
int CATMNT(Host& host);

}  // namespace cat
