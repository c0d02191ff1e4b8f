// Little-endian encoding of 16-bit words, done byte by byte.
#pragma once

#include <algorithm>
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
// Eight bytes as one little-endian number (written out byte by byte, which the compiler makes one
// load on a little-endian machine).
inline uint64_t get64(const uint8_t* p) {
  return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 | static_cast<uint64_t>(p[2]) << 16 |
         static_cast<uint64_t>(p[3]) << 24 | static_cast<uint64_t>(p[4]) << 32 | static_cast<uint64_t>(p[5]) << 40 |
         static_cast<uint64_t>(p[6]) << 48 | static_cast<uint64_t>(p[7]) << 56;
}

inline std::vector<uint8_t> encodeWords(CWords w) {
  std::vector<uint8_t> b(w.size() * 2);
  for (size_t i = 0; i < w.size(); ++i) putWord(&b[2 * i], w[i]);
  return b;
}
// Into a buffer of twice the words' size. (The count is worked out first, so that the loop is a
// plain one that the compiler can widen.)
inline void encodeWordsInto(CWords w, std::span<uint8_t> b) {
  const size_t n = std::min(w.size(), b.size() / 2);
  uint8_t* p = b.data();
  const Word* q = w.data();
  for (size_t i = 0; i < n; ++i) {
    const uint16_t u = static_cast<uint16_t>(q[i]);
    p[2 * i] = static_cast<uint8_t>(u & 0xFF);
    p[2 * i + 1] = static_cast<uint8_t>(u >> 8);
  }
}
// Words from bytes; a word whose bytes lie past the end of the data is left as it was.
inline void decodeWords(std::span<const uint8_t> b, Words w) {
  const size_t n = std::min(w.size(), b.size() / 2);
  const uint8_t* p = b.data();
  Word* q = w.data();
  for (size_t i = 0; i < n; ++i) q[i] = static_cast<Word>(static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
}

}  // namespace cat
