// The one-line descriptions of the status numbers in the error report (the numbers themselves
// are in text/status.h).
#pragma once

#include <string>

#include "text/status.h"
#include "text/word.h"

namespace cat::st {

// The one-line description shown after "- " in the error report.
std::string describe(Word status);

}  // namespace cat::st
