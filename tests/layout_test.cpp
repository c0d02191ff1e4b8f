// Building formatted records and filling destinations from a line.
#include <gtest/gtest.h>

#include <array>

#include "text/layout.h"

namespace cat::fmt {
namespace {

std::vector<std::string> recs(const Layout& l, const std::vector<Val>& v) { return build(l, v).records(); }

TEST(Build, IntegerFields) {
  struct Case {
    int value, width;
    const char* shown;
  } cases[] = {{32767, 4, "****"}, {-5, 3, " -5"}, {0, 5, "    0"}, {42, 2, "42"}, {-32768, 6, "-32768"}};
  for (const auto& c : cases) EXPECT_EQ(recs({I(c.width)}, {c.value})[0], c.shown) << c.value;
}

TEST(Build, CharacterFieldsFromWordsAndStrings) {
  const Word a = makeWord('A', ' ');
  EXPECT_EQ(recs({A(1)}, {CWords(&a, 1)})[0], "A");
  EXPECT_EQ(recs({A(2)}, {CWords(&a, 1)})[0], "A ");
  EXPECT_EQ(recs({A(4)}, {CWords(&a, 1)})[0], "  A ");
  const Word nul = 0;
  EXPECT_EQ(recs({A(1)}, {CWords(&nul, 1)})[0], std::string(1, '\0'));
  EXPECT_EQ(recs({A(5)}, {"ABC"})[0], "  ABC");
  EXPECT_EQ(recs({A(2)}, {"ABC"})[0], "AB");
}

TEST(Build, SkipsAreBlankOnlyBeforeLaterCharacters) {
  EXPECT_EQ(recs({lit("A"), X(3), lit("B"), X(4)}, {})[0], "A   B");
}

TEST(Build, ValuesRunningOut) {
  std::array<Word, 13> w{};
  w.fill('x');
  auto r = recs({lit("T1"), A(1).times(20), lit("T2")}, {CWords(w)});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "T1" + std::string(13, 'x'));

  std::array<Word, 12> twelve{};
  twelve.fill('y');
  r = recs({nl, lit(" TEXT"), A(1).times(12), nl}, {CWords(twelve)});
  EXPECT_EQ(r, (std::vector<std::string>{"", " TEXT" + std::string(12, 'y'), ""}));
  r = recs({nl, lit(" TEXT"), A(1).times(12), nl}, {CWords(twelve).subspan(0, 11)});
  EXPECT_EQ(r, (std::vector<std::string>{"", " TEXT" + std::string(11, 'y')}));
}

TEST(Build, PromptMark) {
  const Built b = build({nl, lit(" ? "), noEnd}, {});
  EXPECT_TRUE(b.prompt);
  EXPECT_EQ(b.records(), (std::vector<std::string>{"", " ? "}));
}

TEST(Fill, CharacterFields) {
  std::array<Word, 5> w{};
  std::vector<Word*> d;
  for (Word& x : w) d.push_back(&x);
  EXPECT_EQ(fill({A(1).times(5)}, "AB", d), 0);
  EXPECT_EQ(w[0], makeWord('A', ' '));
  EXPECT_EQ(w[1], makeWord('B', ' '));
  EXPECT_EQ(w[2], 0x2020);
  EXPECT_EQ(w[4], 0x2020);

  Word two = 0, wide = 0;
  EXPECT_EQ(fill({A(2), A(4)}, "ABCDEF", {&two, &wide}), 0);
  EXPECT_EQ(two, makeWord('A', 'B'));
  EXPECT_EQ(wide, makeWord('E', 'F'));
}

TEST(Fill, IntegerFields) {
  struct Case {
    const char* data;
    int width;
    Word status, value;
  } cases[] = {
      {" 42", 3, 0, 42},    {"-7", 3, 0, -7},     {"", 3, 0, 0},         {"   ", 3, 0, 0},
      {"1 2", 3, 0, 12},    {"\t9", 3, 0, 9},     {"4,", 3, 0, 4},       {"12X", 3, 6101, 0},
      {"40000", 5, 6100, 0}, {"32767", 5, 0, 32767}, {"-32768", 6, 0, -32768}, {"1-2", 3, 6101, 0},
  };
  for (const auto& c : cases) {
    Word v = 0;
    EXPECT_EQ(fill({I(c.width)}, c.data, {&v}), c.status) << c.data;
    if (c.status == 0) {
      EXPECT_EQ(v, c.value) << c.data;
    }
  }
  // The comma ends a field early and is consumed.
  Word a = 0, b = 0;
  EXPECT_EQ(fill({I(3), I(3)}, "1,23", {&a, &b}), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 23);
}

TEST(Fill, LogicalFields) {
  struct Case {
    const char* data;
    Word status, value;
  } cases[] = {{"T", 0, 1}, {"f", 0, 0}, {".t", 0, 1}, {" ", 0, 0}, {"X", 6507, 0}};
  for (const auto& c : cases) {
    Word v = makeWord(7, 9);
    EXPECT_EQ(fill({L(2)}, c.data, {&v}), c.status) << c.data;
    if (c.status == 0) {
      EXPECT_EQ(v, makeWord(static_cast<uint8_t>(c.value), 9)) << c.data;
    }
  }
}

}  // namespace
}  // namespace cat::fmt
