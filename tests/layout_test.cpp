// Building formatted records and filling destinations from a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "text/layout.h"
#include "text/line_read.h"

namespace cat::layout {
namespace {

// Indexing the result with [0] is sound even for an empty value list, because the last record is
// closed at the end of a layout whether or not it holds characters.
std::vector<std::string> recs(const Layout& l, const std::vector<Val>& v) { return build(l, v).records(); }

TEST(Build, IntegerFields) {
  struct Case {
    int value, width;
    // The minus sign counts toward the width: -5 in 3 columns gets one blank, and -32768 needs all
    // 6. The five digits of 32767 cannot fit in 4 columns, so the field is filled with asterisks
    // rather than cut.
    const char* shown;
  } cases[] = {{32767, 4, "****"}, {-5, 3, " -5"}, {0, 5, "    0"}, {42, 2, "42"}, {-32768, 6, "-32768"}};
  for (const auto& c : cases) EXPECT_EQ(recs({I(c.width)}, {c.value})[0], c.shown) << c.value;
}

// A word carries two characters, the low byte first. Width 1 shows only the first, width 2 shows
// both, and width 4 puts two blanks in front. A string is set to the right of its field, or cut to
// its first characters when too long.
TEST(Build, CharacterFieldsFromWordsAndStrings) {
  const Word a = makeWord('A', ' ');
  EXPECT_EQ(recs({A(1)}, {CWords(&a, 1)})[0], "A");
  EXPECT_EQ(recs({A(2)}, {CWords(&a, 1)})[0], "A ");
  EXPECT_EQ(recs({A(4)}, {CWords(&a, 1)})[0], "  A ");
  const Word nul = 0;
  // A zero byte is output as it is, neither turned into a blank nor dropped. The expected string
  // needs its explicit length, since a plain literal would end at the NUL.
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
  // The fourteenth A(1) finds no word left and ends the whole build there, so T2 never appears.
  auto r = recs({lit("T1"), A(1).times(20), lit("T2")}, {CWords(w)});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "T1" + std::string(13, 'x'));

  std::array<Word, 12> twelve{};
  twelve.fill('y');
  // With a word for each of the 12 fields the layout runs to its end, and the closing nl opens one
  // more, empty record. With 11 words the build stops at the twelfth field, before that nl, so
  // only two records come out.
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

// The plain reading of a layout, item by item and field by field: what the prepared build of
// any layout with any values must give, byte for byte.
Built plainBuild(const Layout& layout, const std::vector<Val>& values) {
  // The records lie back to back in bytes, and ends holds the offset just past each one, so an
  // empty record repeats the offset before it.
  Built b;
  size_t i = 0, w = 0;  // the next value, and the next word of a word array
  // Steps over word arrays that are used up, empty ones included, so that w is a valid index
  // afterwards. It must return true before next() may be called.
  auto more = [&]() {
    while (i < values.size() && values[i].kind() == Val::Wds && w >= values[i].words().size()) {
      ++i;
      w = 0;
    }
    return i < values.size();
  };
  auto next = [&]() -> const Val& { return values[i]; };
  std::string skipped;  // blanks that show only when characters follow them
  // Even an empty text releases the pending blanks, so a field that is to leave them pending must
  // not call this at all. With width 0 a character field given a string does call it, but one
  // given a number or a word does not.
  auto put = [&](const std::string& s) {
    b.bytes += skipped;
    skipped.clear();
    b.bytes += s;
  };
  for (const Item& it : layout) {
    const bool field = it.kind == Item::Int || it.kind == Item::Chr || it.kind == Item::Log;
    const size_t wd = static_cast<size_t>(std::max(0, it.width));
    // A repeat count of zero or less still runs the item once.
    for (int r = 0; r < std::max(1, it.repeat); ++r) {
      // Only a field asks for a value, so literals after the last value still come out. Stopping
      // here drops the pending blanks, closes the current record, and leaves any later NoEnd
      // without effect.
      if (field && !more()) {
        b.ends.push_back(static_cast<uint32_t>(b.bytes.size()));
        return b;
      }
      Val::Kind kind = Val::Num;
      Word x = 0;
      std::string_view str;
      if (field) {
        const Val& v = next();
        kind = v.kind();
        // A word array gives one word to each field and stays current until more() finds it used
        // up; a number or a string is spent by a single field.
        if (kind == Val::Wds) {
          x = v.words()[w++];
        } else {
          x = v.num();
          str = v.str();
          ++i;
        }
      }
      switch (it.kind) {
        case Item::Lit: put(std::string(it.text)); break;
        case Item::Skip: skipped.append(wd, ' '); break;
        case Item::Int: {
          const std::string digits = std::to_string(x);
          // A string given to an integer field is shown as asterisks, just like a number that is
          // too wide.
          if (kind != Val::Str && digits.size() <= wd) {
            put(std::string(wd - digits.size(), ' ') + digits);
          } else if (wd > 0) {
            put(std::string(wd, '*'));
          }
          break;
        }
        case Item::Chr:
          if (kind == Val::Str) {
            put(str.size() <= wd ? std::string(wd - str.size(), ' ') + std::string(str) : std::string(str.substr(0, wd)));
          } else if (wd > 0) {
            // Two places at most go to the word's characters and the rest are leading blanks:
            // width 5 gives three blanks, then the low and the high byte.
            std::string c(wd > 2 ? wd - 2 : 0, ' ');
            c += static_cast<char>(lowByte(x));
            if (wd >= 2) c += static_cast<char>(highByte(x));
            put(c);
          }
          break;
        case Item::Log:
          // A width below 1 counts as 1, so unlike the other fields this one puts a character at
          // any width; width 3 with a nonzero number gives two blanks and T.
          put(std::string(static_cast<size_t>(std::max(it.width, 1) - 1), ' ') + (kind != Val::Str && x != 0 ? "T" : "F"));
          break;
        case Item::Break:
          b.ends.push_back(static_cast<uint32_t>(b.bytes.size()));
          // Blanks still pending at a record's end are lost; without this they would turn up at
          // the start of the next record.
          skipped.clear();
          break;
        case Item::NoEnd: b.prompt = true; break;
      }
    }
  }
  // The last record is closed even when it is empty, which is why a layout ending in a Break gives
  // one record more.
  b.ends.push_back(static_cast<uint32_t>(b.bytes.size()));
  return b;
}

void expectSame(const Built& got, const Built& want, const std::string& what) {
  EXPECT_EQ(got.bytes, want.bytes) << what;
  EXPECT_EQ(got.ends, want.ends) << what;
  EXPECT_EQ(got.prompt, want.prompt) << what;
}

// The program's own record layouts, with values that fit, overflow and run out.
TEST(Build, ProgramLayoutsAsReadItemByItem) {
  std::array<Word, 16> name{};
  for (size_t k = 0; k < name.size(); ++k) name[k] = makeWord(static_cast<uint8_t>('A' + k), k % 3 == 0 ? 0 : ' ');
  // This word is zero in both bytes, while other words have a zero high byte only, so NULs must
  // pass through in either place.
  name[3] = 0;
  const CWords nm(name);
  // A full row takes eight name words and then eight numbers. In the 5-wide columns -9999 just
  // fits, while -32768 and -10000 become asterisks.
  const Layout row{lit(" "), A(2).times(8), I(3), X(3), I(3), I(5).times(6)};
  const Layout found{lit(" "), A(2).times(8), lit(" TYPE"), I(5), lit(" SUBJs"), I(5), lit(" ITEMS"), I(5), I(5)};
  // The 25 character fields outnumber the 16 words of the name, so this layout ends by running out
  // of values.
  const Layout count{nl, lit(" "), I(5), lit(" MAPS IN PROJECT FILE: "), A(1).times(25)};
  const Layout menu{lit("      "), lit(" 1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE "), noEnd};
  struct Case {
    const Layout& layout;
    std::vector<Val> values;
  } cases[] = {
      {row, {nm.first(8), 1, 0, 12, 345, 6789, 32767, -32768, -9999}},
      {row, {nm.first(8), 1000, -100, 99999, 0, 0, 0, 0, -10000}},
      {row, {nm.first(8), 1, 0, 2}},  // values stop after the skip
      {row, {nm.first(8), 1}},        // ... and before it: no blanks for it
      {row, {nm.first(5)}},
      {row, {nm.first(8), "S", 1, "TOO", 2, 3, 4, 5, 6}},
      {found, {nm.first(8), 2, 5, 1, 0}},
      {found, {nm.first(8), 2}},
      {count, {32766, nm}},
      {count, {-5, nm.first(3)}},
      {menu, {}},
      {menu, {1, 2}},
  };
  Built b;
  for (size_t k = 0; k < std::size(cases); ++k) {
    build(cases[k].layout, cases[k].values, b);  // one buffer for all, as a program's writes share one
    expectSame(b, plainBuild(cases[k].layout, cases[k].values), "case " + std::to_string(k));
  }
}

// Layouts of every kind of item, widths and repeats (zero and negative ones too), over every
// kind of value; each layout is built twice, the second time from what the first prepared.
TEST(Build, AnyLayoutAsReadItemByItem) {
  // The fixed seed repeats the same layouts on each run of a given build, so the layout number in
  // a failure message is enough to find the case again.
  std::mt19937 rng(7);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const std::string_view texts[] = {"", "A", " X ", "LONGER TEXT"};
  static const std::string strings[] = {"", "AB", "ABCDEFGHIJ", std::string("\0x", 2)};
  // Each width's edges: the most digits that fit, one more, with and without a minus.
  static const int numbers[] = {0,    5,     -5,   9,      10,    -9,    -10,  99,    100,    -99,   -100,
                                999,  1000,  -999, -1000,  9999,  10000, -9999, -10000, 32767, -32768};
  std::array<Word, 6> words{0, makeWord('a', 'b'), 0x2020, makeWord(0, 'z'), makeWord('q', 0), -1};
  Built b;
  int columns = 0, other = 0;
  for (int n = 0; n < 20000; ++n) {
    Layout layout;
    for (int k = pick(9); k >= 0; --k) {
      // Widths run from -1 to 9.
      const int width = pick(11) - 1;
      Item it = lit(texts[pick(4)]);
      switch (pick(8)) {
        case 0: break;
        case 1: it = X(width); break;
        case 2: case 3: it = I(width); break;
        case 4: case 5: it = A(width); break;
        case 6: it = pick(3) == 0 ? L(width) : noEnd; break;
        default: it = nl; break;
      }
      // About a third of the items get a repeat count from -1 to 4.
      if (pick(3) == 0) it = it.times(pick(6) - 1);
      layout.push_back(it);
    }
    std::vector<Val> values;
    for (int k = pick(8); k > 0; --k) {
      switch (pick(4)) {
        // The start is at most 3 and the length at most 2, so the span stays inside the six words.
        // Length 0 gives empty arrays, which have to be stepped over without feeding a field.
        case 0: values.emplace_back(CWords(words).subspan(static_cast<size_t>(pick(4)), static_cast<size_t>(pick(3)))); break;
        case 1: values.emplace_back(std::string_view(strings[pick(4)])); break;
        default: values.emplace_back(pick(4) == 0 ? static_cast<int>(rng()) : numbers[pick(static_cast<int>(std::size(numbers)))]); break;
      }
    }
    const Built want = plainBuild(layout, values);
    for (int twice = 0; twice < 2; ++twice) {
      build(layout, values, b);
      expectSame(b, want, "layout " + std::to_string(n));
    }
    ++(layout.prepared().columns ? columns : other);
    // Stops at the first layout that differs, so one defect does not flood the output with
    // thousands of reports.
    if (HasFailure()) return;
  }
  // Both ways of building are taken often: fields in columns of their own, and fields that may
  // put nothing (width 0).
  EXPECT_GT(columns, 2000);
  EXPECT_GT(other, 2000);
}

TEST(Build, ChangedLayoutIsPreparedAgain) {
  Layout l{lit("A"), X(2)};
  EXPECT_EQ(recs(l, {})[0], "A");
  // The layout has been built once already, so adding an item must discard what was prepared for
  // it. The X(2) that showed nothing now counts: A, two blanks, then 5 in three columns.
  l.push_back(I(3));
  EXPECT_EQ(recs(l, {5})[0], "A    5");
  const Layout copy = l;
  EXPECT_EQ(recs(copy, {-7})[0], "A   -7");
}

TEST(Fill, CharacterFields) {
  std::array<Word, 5> w{};
  std::vector<Word*> d;
  for (Word& x : w) d.push_back(&x);
  // The line is shorter than the fields, and the missing characters read as blanks. A single
  // character goes into the low byte with a blank in the high one.
  EXPECT_EQ(fill({A(1).times(5)}, "AB", d), 0);
  EXPECT_EQ(w[0], makeWord('A', ' '));
  EXPECT_EQ(w[1], makeWord('B', ' '));
  EXPECT_EQ(w[2], 0x2020);
  EXPECT_EQ(w[4], 0x2020);

  // Fewer destinations than fields: the rest of the line is left.
  std::array<Word, 2> few{};
  EXPECT_EQ(fill({A(1).times(5), I(3)}, "XYZ", {&few[0], &few[1]}), 0);
  EXPECT_EQ(few[0], makeWord('X', ' '));
  EXPECT_EQ(few[1], makeWord('Y', ' '));

  Word two = 0, wide = 0;
  // A(4) takes CDEF, but a word holds two characters, so the last two are kept.
  EXPECT_EQ(fill({A(2), A(4)}, "ABCDEF", {&two, &wide}), 0);
  EXPECT_EQ(two, makeWord('A', 'B'));
  EXPECT_EQ(wide, makeWord('E', 'F'));
}

// Blanks are passed over even between digits, so "1 2" reads as 12, and an empty field reads as 0.
// A number beyond the word's range gives 6100, a misplaced character 6101.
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
    // After an error only the status is checked; the tests promise nothing about the destination.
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
    // Both bytes start nonzero to show that a logical field writes the low byte only: the 9 in the
    // high byte must survive.
    Word v = makeWord(7, 9);
    EXPECT_EQ(fill({L(2)}, c.data, {&v}), c.status) << c.data;
    if (c.status == 0) {
      EXPECT_EQ(v, makeWord(static_cast<uint8_t>(c.value), 9)) << c.data;
    }
  }
}

}  // namespace
}  // namespace cat::layout
