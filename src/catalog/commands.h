// The menu commands ADD, FIND, LIST and DELETE, each one step of the menu loop.
#pragma once

#include "startup/state.h"

namespace cat {

constexpr Word kConsole = 0;  // the main program's console channel
constexpr Word kProject = 2;
constexpr Word kMapCh = 10;

void cmdAdd(Run& run);
void cmdFind(Run& run);
void cmdList(Run& run);
void cmdDelete(Run& run);

}  // namespace cat
