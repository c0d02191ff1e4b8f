// Start-up: the suite's files read, the command-line file taken over and deleted, the auxiliary
// file checked, the MASTER directory file and the project file opened and prepared, the project
// announced (PRJSET).
#pragma once

#include "startup/state.h"

namespace cat {

// Status 0: the project file is open on channel 2 and the map count, the project file name and
// the input line are set; any other value: start-up failed, as one of these or TREDIR's status.
constexpr Word kNoProject = -1;  // no project is named, or its file cannot be opened
constexpr Word kNoAuxFile = 1;   // the auxiliary file cannot be opened
void PRJSET(Run& run, Word& status);

}  // namespace cat
