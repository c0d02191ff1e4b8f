// Record file names and devices.
#include "io/file_names.h"

#include <string_view>

#include "platform/ascii.h"

namespace cat {

std::string trimRight(const std::string& s) {
  const size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : std::string(s, 0, last + 1);
}

Device deviceOf(const std::string& name) {
  // Every device's name has 3 or 4 characters before the last full stop, and none of them is a
  // full stop: the first full stop, if any, is the last.
  const size_t dot = name.find('.');
  const size_t len = dot == std::string::npos ? name.size() : dot;
  if (len < 3 || len > 4) return Device::None;
  if (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos) return Device::None;
  char up[4];
  for (size_t i = 0; i < len; ++i) up[i] = asciiUpper(name[i]);
  const std::string_view stem(up, len);
  if (stem == "CON" || stem == "USER" || stem == "PRN" || stem == "LPT1" || stem == "COM1" || stem == "AUX" ||
      stem == "LINE")
    return Device::Con;
  if (stem == "ERR") return Device::Err;
  if (stem == "NUL") return Device::Nul;
  return Device::None;
}

}  // namespace cat
