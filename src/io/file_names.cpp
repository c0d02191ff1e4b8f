// Record file names and devices.
#include "io/file_names.h"

#include "platform/dosname.h"

namespace cat {

std::string trimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

Device deviceOf(const std::string& name) {
  const auto dot = name.rfind('.');
  const std::string stem = asciiUpper(dot == std::string::npos ? name : name.substr(0, dot));
  if (stem == "CON" || stem == "USER" || stem == "PRN" || stem == "LPT1" || stem == "COM1" || stem == "AUX" ||
      stem == "LINE")
    return Device::Con;
  if (stem == "ERR") return Device::Err;
  if (stem == "NUL") return Device::Nul;
  return Device::None;
}

}  // namespace cat
