// Word text and packing.
#include <gtest/gtest.h>

#include <array>

#include "text/word.h"

namespace cat {
namespace {

TEST(Pack, RoadAndTheSignRule) {
  std::array<Word, 4> road{'R', 'O', 'A', 'D'};
  std::array<Word, 2> packed{};
  PACKCH(road, packed, 4);
  EXPECT_EQ(packed[0], 0x4F52);
  EXPECT_EQ(packed[1], 0x4441);

  std::array<Word, 2> marked{-82, 79};
  PACKCH(marked, packed, 2);
  EXPECT_EQ(packed[0], -20306);
}

TEST(Pack, OddCountTakesZeroPastTheSource) {
  std::array<Word, 3> abc{'A', 'B', 'C'};
  std::array<Word, 2> packed{};
  PACKCH(abc, packed, 3);
  EXPECT_EQ(packed[1], 'C');
}

TEST(Unpack, PairsAndMagnitude) {
  std::array<Word, 2> w{16961, 0};
  UNPKCH(w, 2);
  EXPECT_EQ(w[0], 65);
  EXPECT_EQ(w[1], 66);

  w = {-16961, 0};
  UNPKCH(w, 2);
  EXPECT_EQ(w[0], -65);
  EXPECT_EQ(w[1], 66);

  w = {1, 7};  // BITS and STATUS split
  UNPKCH(w, 2);
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[1], 0);

  // High byte 128 or more: the magnitude is taken first, so both bytes change.
  std::array<Word, 4> hi{16961, makeWord(0x41, 0x80), 0, 0};
  UNPKCH(hi, 4);
  EXPECT_EQ(hi[2], 0xBF);
  EXPECT_EQ(hi[3], 0x7F);

  // -32768 has no positive magnitude in 16 bits and unpacks without overflow.
  w = {-32768, 0};
  UNPKCH(w, 2);
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(w[1], 128);
}

TEST(Unpack, RoundTripOfWordText) {
  std::array<Word, 16> text{};
  setText(text, "ROADSIDE12");
  std::array<Word, 16> buf{};
  PACKCH(text, buf, 16);
  UNPKCH(buf, 16);
  EXPECT_EQ(buf, text);
}

TEST(Matchw, WholeWordsAgainstBytes) {
  Word st = 9;
  std::array<Word, 1> semi{59};
  EXPECT_TRUE(MATCHW(semi, ";", 1, st));
  EXPECT_EQ(st, 0);
  semi[0] = 59 + 256 * 32;
  st = 9;
  EXPECT_FALSE(MATCHW(semi, ";", 1, st));
  EXPECT_EQ(st, 0);  // a mismatch is the result, not a failure
  st = 9;
  EXPECT_TRUE(MATCHW(semi, ";", 0, st));
  EXPECT_EQ(st, 0);
}

TEST(Clrbuf, CountsBelowOneChangeNothing) {
  std::array<Word, 3> b{1, 2, 3};
  CLRBUF(b, 0);
  EXPECT_EQ(b, (std::array<Word, 3>{1, 2, 3}));
  CLRBUF(b, 2);
  EXPECT_EQ(b, (std::array<Word, 3>{0, 0, 3}));
  CLRBUF(b, 99);  // never past the array
  EXPECT_EQ(b[2], 0);
}

TEST(Wrap, SixteenBitArithmetic) {
  EXPECT_EQ(wrap16(40000), -25536);
  EXPECT_EQ(wrap16(65538), 2);
  EXPECT_EQ(wrap16(-32769), 32767);
  EXPECT_EQ(mag16(-32768), -32768);
}

}  // namespace
}  // namespace cat
