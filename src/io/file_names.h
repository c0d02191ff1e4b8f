// The names that record files are opened by: trailing blanks dropped, and the devices that a
// name stands for.
#pragma once

#include <string>

namespace cat {

enum class Device { None, Con, Err, Nul };

std::string trimRight(const std::string& s);
// The device a name stands for: the part before its last full stop, ignoring case (CON, USER,
// PRN, LPT1, COM1, AUX and LINE are the console; ERR standard error; NUL nothing).
Device deviceOf(const std::string& name);

}  // namespace cat
