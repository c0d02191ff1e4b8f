// Unformatted sequential framing.
#include "io/seqcoding.h"

namespace cat::seq {

std::vector<uint8_t> encodeRecord(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  size_t i = 0;
  // Strictly more than 128: a record of exactly 128 bytes is a single last piece with length byte
  // 0x80, and 300 bytes become pieces of 128, 128 and 44.
  while (data.size() - i > 128) {
    out.push_back(kMore);
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i + 128));
    out.push_back(kMore);
    i += 128;
  }
  const auto n = static_cast<uint8_t>(data.size() - i);
  // An empty record still gets its two length bytes, both 0.
  out.push_back(n);
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.end());
  out.push_back(n);
  return out;
}

std::vector<uint8_t> encodeFile(const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> out{kLead};
  for (const auto& r : records) {
    const auto e = encodeRecord(r);
    out.insert(out.end(), e.begin(), e.end());
  }
  // With no records the file is just 4B 82.
  out.push_back(kEnd);
  return out;
}

}  // namespace cat::seq
