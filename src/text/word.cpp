// Word text and packing routines.
#include "text/word.h"

#include <algorithm>

namespace cat {

void copyWords(Words dst, CWords src, int32_t n) {
  const size_t m = std::min(static_cast<size_t>(std::max(n, 0)), dst.size());
  const size_t from = std::min(m, src.size());
  Word* d = dst.data();
  const Word* s = src.data();
  for (size_t i = 0; i < from; ++i) d[i] = s[i];  // word by word, first to last
  for (size_t i = from; i < m; ++i) d[i] = 0;
}

// Odd counts: the last pair takes its high byte from the word after the n-th, read as 0
// when that lies outside the source; so an odd count packs exactly like n+1.
void PACKCH(CWords src, Words dst, Word n) {
  if (n < 1) return;
  const bool neg = at(src, 1) < 0;
  const int32_t words = (static_cast<int32_t>(n) + 1) / 2;
  const size_t w = static_cast<size_t>(words);
  if (2 * w <= src.size() && w <= dst.size()) {  // every place within the arrays: no checks
    const Word* s = src.data();
    Word* d = dst.data();
    // In 16-bit arithmetic, so that the loop runs over many words at once.
    for (size_t k = 0; k < w; ++k) {
      const uint16_t first = static_cast<uint16_t>(s[2 * k]);
      const uint16_t magnitude = first & 0x8000u ? static_cast<uint16_t>(0u - first) : first;
      d[k] = static_cast<Word>(static_cast<uint16_t>(magnitude + (static_cast<uint16_t>(s[2 * k + 1]) << 8)));
    }
  } else {
    for (int32_t k = 1; k <= words; ++k) {
      const int32_t first = mag16(at(src, 2 * k - 1));
      const int32_t second = lowByte(at(src, 2 * k));
      put(dst, k, wrap16(first + 256 * second));
    }
  }
  if (neg) put(dst, 1, wrap16(-static_cast<int32_t>(at(dst, 1))));
}

// Odd counts: the pairing is kept (n/2 words give 2*(n/2) characters); the odd last place is
// left as it was.
void UNPKCH(Words buf, Word n) {
  if (n < 2) return;
  const bool neg = at(buf, 1) < 0;
  const size_t words = static_cast<size_t>(n / 2);
  if (2 * words <= buf.size()) {  // every place within the array: no checks
    Word* b = buf.data();
    for (size_t k = words; k-- > 0;) {
      const uint16_t w = static_cast<uint16_t>(mag16(b[k]));
      b[2 * k + 1] = static_cast<Word>(w >> 8);
      b[2 * k] = static_cast<Word>(w & 0xFF);
    }
  } else {
    for (int32_t k = n / 2; k >= 1; --k) {
      const uint16_t w = static_cast<uint16_t>(mag16(at(buf, k)));
      put(buf, 2 * k, static_cast<Word>(w >> 8));
      put(buf, 2 * k - 1, static_cast<Word>(w & 0xFF));
    }
  }
  if (neg) put(buf, 1, wrap16(-static_cast<int32_t>(at(buf, 1))));
}

bool MATCHW(CWords text, std::string_view bytes, Word n, Word& status) {
  status = 0;
  bool result = true;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t b = static_cast<size_t>(i) <= bytes.size() ? static_cast<uint8_t>(bytes[static_cast<size_t>(i - 1)]) : 0;
    if (at(text, i) != b) result = false;
  }
  return result;
}

void setText(Words dst, std::string_view s) {
  for (size_t i = 0; i < dst.size(); ++i) dst[i] = i < s.size() ? static_cast<Word>(static_cast<uint8_t>(s[i])) : Word{0};
}

std::string textOf(CWords src) {
  std::string s;
  for (Word w : src) {
    if (w == 0) break;
    s.push_back(static_cast<char>(lowByte(w)));
  }
  return s;
}

std::string packedBytes(CWords src, size_t nbytes) {
  std::string s;
  for (size_t i = 0; i < nbytes; ++i) {
    const Word w = at(src, static_cast<int32_t>(i / 2 + 1));
    s.push_back(static_cast<char>(i % 2 == 0 ? lowByte(w) : highByte(w)));
  }
  return s;
}


}  // namespace cat

