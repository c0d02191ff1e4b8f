// Word text and packed text: text held one character per 16-bit word or two per word,
// and the four small routines that every part of the program uses on them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cat {

using Word = int16_t;
using Words = std::span<Word>;
using CWords = std::span<const Word>;

// Signed 16-bit wrap, done in unsigned arithmetic (the conversion is modular).
constexpr Word wrap16(int32_t v) { return static_cast<Word>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }
constexpr uint8_t lowByte(Word w) { return static_cast<uint8_t>(static_cast<uint16_t>(w) & 0xFF); }
constexpr uint8_t highByte(Word w) { return static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8); }
constexpr Word makeWord(uint8_t lo, uint8_t hi) { return static_cast<Word>(static_cast<uint16_t>(lo | (hi << 8))); }
// Magnitude in 16 bits: |-32768| stays -32768, as the 16-bit negation gives it.
constexpr Word mag16(Word w) { return w < 0 ? wrap16(-static_cast<int32_t>(w)) : w; }

// Word at a 1-based position; a position outside the array reads as 0.
inline Word at(CWords a, int32_t pos) {
  return (pos >= 1 && static_cast<size_t>(pos) <= a.size()) ? a[static_cast<size_t>(pos - 1)] : Word{0};
}
// Stores at a 1-based position; a position outside the array is dropped.
inline void put(Words a, int32_t pos, Word v) {
  if (pos >= 1 && static_cast<size_t>(pos) <= a.size()) a[static_cast<size_t>(pos - 1)] = v;
}
// Copies n words; source words past its end read as 0, destination words past its end are dropped.
void copyWords(Words dst, CWords src, int32_t n);

// CLRBUF: words 1 to n become 0 (inline: most calls clear a fixed count).
inline void CLRBUF(Words buf, Word n) {
  const size_t m = n > 0 ? std::min(static_cast<size_t>(n), buf.size()) : 0;
  for (size_t i = 0; i < m; ++i) buf[i] = 0;
}
// PACKCH: characters 1 to n of word text into words 1 to (n+1)/2 of packed text.
void PACKCH(CWords src, Words dst, Word n);
// UNPKCH: the first n/2 packed words of the buffer into n words of word text, in place.
void UNPKCH(Words buf, Word n);
// MATCHW: words 1 to n of the word text equal bytes 1 to n of the byte string; status becomes 0.
bool MATCHW(CWords text, std::string_view bytes, Word n, Word& status);

// Helpers for building and showing text.
void setText(Words dst, std::string_view s);            // word text, rest zero
std::string textOf(CWords src);                          // low bytes up to the first 0 word
std::string packedBytes(CWords src, size_t nbytes);      // packed text as bytes in text order

}  // namespace cat
