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
  // A device's name is the part before the last full stop, of 3 or 4 characters and none of them
  // a full stop: the name itself, or the part before a full stop at its fourth or fifth place
  // that is the last.
  const size_t size = name.size();
  size_t len = size;
  if (size > 3 && name[3] == '.') {
    len = 3;
  } else if (size > 4 && name[4] == '.') {
    len = 4;
  }
  if (len < 3 || len > 4) return Device::None;
  if (len < size && name.find('.', len + 1) != std::string::npos) return Device::None;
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
