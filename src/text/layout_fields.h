// What each field of a record layout writes in its columns: the one home of the rules that both
// ways of building a record (the general one and the one of fixed columns) follow. Each rule
// puts its characters into columns [at, at + width) that are blank already. Only the layout's
// own files include this.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "text/layout.h"
#include "text/word.h"

namespace cat::layout::fields {

// Room past a write's bound, so that a run of up to 16 blanks is one store.
constexpr size_t kSlack = 16;
constexpr char kBlanks[kSlack + 1] = "                ";

// A run of fields as it is being filled, held apart from the run itself: the characters
// stored (which could be any object as far as the compiler knows) then leave it in registers.
struct Slots {
  Prepared::Step::Kind kind;
  size_t width;  // the field's columns (a logical field's at least 1)
  int low, high;  // the integers that fit an integer field
};

// The integers that fit an integer field of width w (16-bit values: anything fits 6 columns;
// fewer hold one digit less for a minus).
inline void intLimits(int w, int& low, int& high) {
  static constexpr int kHigh[] = {-1, 9, 99, 999, 9999, 32767};
  static constexpr int kLow[] = {1, 0, -9, -99, -999, -9999};
  low = w >= 6 ? -32768 : kLow[w];
  high = w >= 6 ? 32767 : kHigh[w];
}

// The columns a field of an item's width takes: a logical field always writes its letter.
inline size_t columnsOf(Prepared::Step::Kind kind, int width) {
  return static_cast<size_t>(kind == Prepared::Step::Log ? std::max(width, 1) : std::max(width, 0));
}

// A word read as a logical, and a string: a string reads as false.
inline bool truth(Word w) { return w != 0; }
constexpr bool kStringTruth = false;

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of v (and its sign), right-aligned so that they end just before `end`.
inline void putDigits(char* end, Word v) {
  char* d = end;
  unsigned x = v < 0 ? static_cast<unsigned>(-static_cast<int>(v)) : static_cast<unsigned>(v);
  while (x >= 100) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * (x % 100), 2);
    x /= 100;
  }
  if (x >= 10) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * x, 2);
  } else {
    *--d = static_cast<char>('0' + x);
  }
  if (v < 0) *--d = '-';
}

// The numbers 0 to 999 right-aligned in 3 columns, one after another: most fields hold one.
constexpr std::array<char, 3000> kThree = [] {
  std::array<char, 3000> t{};
  for (int v = 0; v < 1000; ++v) {
    t[static_cast<size_t>(3 * v)] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
    t[static_cast<size_t>(3 * v + 1)] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
    t[static_cast<size_t>(3 * v + 2)] = static_cast<char>('0' + v % 10);
  }
  return t;
}();

// An integer field whose number is not one of 0 to 999 in 3 columns or more: the number
// right-aligned, or asterisks across the field when it does not fit (layout.cpp: kept apart, so
// that the common case below stays small where it is used).
void otherNumberAt(char* at, Word v, size_t width, int low, int high);

// An integer field: the number right-aligned, or asterisks across the field when it does not
// fit.
inline void numberAt(char* at, Word v, const Slots& r) {
  if (static_cast<uint16_t>(v) < 1000 && r.width >= 3) {
    std::memcpy(at + r.width - 3, kThree.data() + 3 * static_cast<uint16_t>(v), 3);
    return;
  }
  otherNumberAt(at, v, r.width, r.low, r.high);
}

// Fields over words (or a number), a field for each word. A character field takes the word's
// low byte, then its high byte from width 2, right-aligned in wider fields; a logical field its
// letter in the last column.
inline void wordsAt(char* at, const Word* w, size_t k, const Slots& r) {
  const size_t wd = r.width;
  switch (r.kind) {
    case Prepared::Step::Int:
      for (size_t j = 0; j < k; ++j) numberAt(at + j * wd, w[j], r);
      break;
    case Prepared::Step::Chr:
      if (wd == 0) break;
      if (wd == 1) {
        for (size_t j = 0; j < k; ++j) at[j] = static_cast<char>(lowByte(w[j]));
      } else {
        for (size_t j = 0; j < k; ++j) {
          at[j * wd + wd - 2] = static_cast<char>(lowByte(w[j]));
          at[j * wd + wd - 1] = static_cast<char>(highByte(w[j]));
        }
      }
      break;
    default:
      for (size_t j = 0; j < k; ++j) at[j * wd + wd - 1] = truth(w[j]) ? 'T' : 'F';
      break;
  }
}

// A field over a string: an integer field's asterisks; a character field's text right-aligned,
// or cut to the field's width; a logical field's false.
inline void stringAt(char* at, std::string_view s, const Slots& r) {
  const size_t wd = r.width;
  switch (r.kind) {
    case Prepared::Step::Int: std::memset(at, '*', wd); break;
    case Prepared::Step::Chr: {
      const size_t n = std::min(wd, s.size());
      std::memcpy(at + (wd - n), s.data(), n);
      break;
    }
    default: at[wd - 1] = kStringTruth ? 'T' : 'F'; break;
  }
}

}  // namespace cat::layout::fields

namespace cat::layout {
// The records of a layout with fixed columns (`Prepared::columns`), built from the values
// (layout_columns.cpp).
void buildColumns(const Prepared& p, std::span<const Val> values, Built& b);
}  // namespace cat::layout
