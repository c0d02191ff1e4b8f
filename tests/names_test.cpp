// Name extraction: GTNAM and LSTNAM.
#include <gtest/gtest.h>

#include <array>

#include "fixture.h"
#include "input/names.h"

namespace cat {
namespace {

using test::Env;

// The 30 characters of a packed result, NULs included.
std::string chars(const std::array<Word, 15>& r) { return packedBytes(r, 30); }
// The text may have at most 30 characters; beyond that the unsigned subtraction would wrap around.
std::string padded(const std::string& s) { return s + std::string(30 - s.size(), '\0'); }

// A negative kind adds a letter by its position, -3 giving .C and -26 giving .Z, while kinds 0 and
// 3 add nothing. Kind 1 replaces an ending already there, but kind 5 adds its own after it. The
// name stops at the first blank and is cut to 10 characters before the ending is added.
TEST(Gtnam, WordTextWithKinds) {
  struct Case {
    const char* name;
    Word kind;
    const char* result;
  } cases[] = {{"ROADS", 0, "ROADS"},       {"ROADS", 5, "ROADS.HD"},    {"", 5, ".HD"},
               {"ROADS.XY", 1, "ROADS.DT"}, {"ROADS.XY", 5, "ROADS.XY.HD"}, {"ROADS", -3, "ROADS.C"},
               {"ROADS", -26, "ROADS.Z"},   {"ROADS", 3, "ROADS"},       {"AB", 1, "AB.DT"},
               {"A B", 0, "A"},             {"ABCDEFGHIJKLMNOPQRSTUVWXY", 5, "ABCDEFGHIJ.HD"}};
  for (const auto& c : cases) {
    Env e;
    NamesList list;
    std::array<Word, 25> name{};
    setText(name, c.name);
    std::array<Word, 15> result{};
    // Starting from 7 shows that a successful call leaves the status alone, so a caller has to
    // clear it beforehand.
    Word status = 7;
    GTNAM(e.io, 6, list, -1, c.kind, name, result, status);
    EXPECT_EQ(chars(result), padded(c.result)) << c.name << " kind " << c.kind;
    EXPECT_EQ(status, 7);
  }
}

TEST(Gtnam, PackedTextAndTheNamesList) {
  Env e;
  NamesList list;
  std::array<Word, 16> word{};
  setText(word, "LAKES");
  std::array<Word, 15> packed{};
  PACKCH(word, packed, 10);
  std::array<Word, 15> result{};
  Word status = 0;
  GTNAM(e.io, 6, list, 0, 18, packed, result, status);
  EXPECT_EQ(chars(result), padded("LAKES.MS"));

  // List word 1 holds the used length; position k names list words k+2 to k+6.
  list.words[0] = 7;
  std::array<Word, 16> soils{};
  setText(soils, "SOILS");
  PACKCH(soils, std::span<Word>(list.words).subspan(2, 5), 10);
  // The packed argument still holds LAKES, so getting SOILS proves that a positive selector reads
  // the list instead.
  GTNAM(e.io, 6, list, 1, 0, packed, result, status);
  EXPECT_EQ(chars(result), padded("SOILS"));
  GTNAM(e.io, 6, list, 8, 5, packed, result, status);  // beyond the used length: an empty name
  EXPECT_EQ(chars(result), padded(".HD"));
}

// The cases lie one step outside each limit: selectors run from -1 to 300 and kinds from -26 to
// 18.
TEST(Gtnam, IllegalParameters) {
  struct Case {
    Word sel, kind;
    const char* record;
  } cases[] = {{-2, 0, "*GTNAM*  ILLEGAL FIRST    -2 OR SECOND PARAMETER     0"},
               {301, 0, "*GTNAM*  ILLEGAL FIRST   301 OR SECOND PARAMETER     0"},
               {-1, 19, "*GTNAM*  ILLEGAL FIRST    -1 OR SECOND PARAMETER    19"},
               {-1, -27, "*GTNAM*  ILLEGAL FIRST    -1 OR SECOND PARAMETER   -27"}};
  for (const auto& c : cases) {
    Env e;
    NamesList list;
    std::array<Word, 25> name{};
    std::array<Word, 15> result{};
    // The marker shows that a refused call does not touch the result.
    result[0] = 1234;
    Word status = 0;
    GTNAM(e.io, 6, list, c.sel, c.kind, name, result, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(result[0], 1234);
    EXPECT_EQ(e.shown(), c.record);
  }
  Env ok;
  NamesList list;
  std::array<Word, 25> name{};
  std::array<Word, 15> result{};
  Word status = 0;
  // The highest selector and the lowest kind are themselves still accepted.
  GTNAM(ok.io, 6, list, 300, -26, name, result, status);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace cat
