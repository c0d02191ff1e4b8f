// 16-bit words and word arrays in bytes, by the one little-endian codec (le_codec.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "io/le_codec.h"
#include "text/word.h"

namespace cat {

inline void putWord(uint8_t* p, Word w) { le16_put(p, w); }
inline Word getWord(const uint8_t* p) { return le16_get(p); }
inline uint64_t get64(const uint8_t* p) { return le64_get(p); }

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
  for (size_t i = 0; i < n; ++i) le16_put(p + 2 * i, q[i]);
}
// Words from bytes; a word whose bytes lie past the end of the data is left as it was.
inline void decodeWords(std::span<const uint8_t> b, Words w) {
  const size_t n = std::min(w.size(), b.size() / 2);
  const uint8_t* p = b.data();
  Word* q = w.data();
  for (size_t i = 0; i < n; ++i) q[i] = le16_get(p + 2 * i);
}

}  // namespace cat
