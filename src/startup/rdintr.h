// Reading the suite's inter-process file (RDINTR) and the project state file (RDSTAT).
#pragma once

#include "startup/state.h"

namespace cat {

void RDINTR(Run& run);
void RDSTAT(Run& run, CWords name);
// The project state file's name: the project file name up to its first full stop, then ".IP".
std::array<Word, 25> stateFileName(CWords project);

}  // namespace cat
