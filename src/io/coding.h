// Little-endian encoding of 16-bit words, done byte by byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "text/word.h"

namespace cat {

inline void putWord(uint8_t* p, Word w) {
  p[0] = lowByte(w);
  p[1] = highByte(w);
}
inline Word getWord(const uint8_t* p) { return makeWord(p[0], p[1]); }

inline std::vector<uint8_t> encodeWords(CWords w) {
  std::vector<uint8_t> b(w.size() * 2);
  for (size_t i = 0; i < w.size(); ++i) putWord(&b[2 * i], w[i]);
  return b;
}
// Into a buffer of twice the words' size.
inline void encodeWordsInto(CWords w, std::span<uint8_t> b) {
  for (size_t i = 0; i < w.size() && 2 * i + 1 < b.size(); ++i) putWord(&b[2 * i], w[i]);
}
// Words from bytes; a word whose bytes lie past the end of the data is left as it was.
inline void decodeWords(std::span<const uint8_t> b, Words w) {
  for (size_t i = 0; i < w.size() && 2 * i + 1 < b.size(); ++i) w[i] = getWord(&b[2 * i]);
}

}  // namespace cat
