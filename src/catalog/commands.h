// The menu commands ADD, FIND, LIST and DELETE, each one step of the menu loop.
#pragma once

#include "catalog/map_edits.h"
#include "startup/state.h"

namespace cat {

void cmdAdd(Run& run);
void cmdFind(Run& run);
void cmdList(Run& run);
void cmdDelete(Run& run);

}  // namespace cat
