// Line and word input: READIN, GTWORD, NEWLIN.
#include <gtest/gtest.h>

#include <array>

#include "fixture.h"
#include "input/input.h"

namespace cat {
namespace {

using test::Env;
using Line = std::array<Word, 80>;
using WordBuf = std::array<Word, 16>;

Line lineOf(const std::string& s) {
  // Zeroed first, as an unused place in a line holds 0 and whole lines are compared below.
  Line l{};
  setText(l, s);
  return l;
}

TEST(Readin, UpperCaseTrailingBlanksAndPrompt) {
  Env e("  abc  \n");
  Line l{};
  // Both start at 9, so the 1 and the 5 expected below can only come from READIN.
  Word pos = 9, last = 9;
  READIN(e.inp, l, 80, pos, last);
  EXPECT_EQ(pos, 1);
  // Two leading blanks and three letters make 5. The two trailing blanks are not counted, and the
  // place after the C holds 0.
  EXPECT_EQ(last, 5);
  EXPECT_EQ((std::vector<Word>(l.begin(), l.begin() + 6)), (std::vector<Word>{32, 32, 65, 66, 67, 0}));
  EXPECT_EQ(l[79], 0);
  EXPECT_EQ(e.shown(), "\r\n? ");
}

TEST(Readin, EmptyLineAndEndOfInput) {
  Env e("\n");
  // The old text must be gone after an empty line is read, not merely hidden by a last of 0.
  Line l = lineOf("OLD");
  Word pos = 0, last = 0;
  READIN(e.inp, l, 80, pos, last);
  EXPECT_EQ(l, Line{});
  EXPECT_EQ(last, 0);
  EXPECT_EQ(pos, 1);
  l = lineOf("KEPT");
  // The input is used up now. A pos of 0 marks this, where an empty line gives 1; last is 0 in
  // both cases, so only pos tells them apart. The line keeps its text.
  READIN(e.inp, l, 80, pos, last);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(l, lineOf("KEPT"));
  EXPECT_EQ(e.inp.lastStatus, -1);
  // Redirected: each record after a prompt continues its line, the blank shown.
  EXPECT_EQ(e.shown(), "\r\n?  \r\n?  *READIN*  END OF INPUT FILE ENCOUNTERED");
}

TEST(Readin, NoPromptFromAnInputFile) {
  Env e("", {"IN"});
  e.host.file("IN")->bytes = {'x', '\n'};
  // Channel 9 is not opened here: the first read connects it to the file named by the argument IN.
  e.inp.conIn = 9;
  Line l{};
  Word pos = 0, last = 0;
  READIN(e.inp, l, 80, pos, last);
  EXPECT_EQ(l[0], 'X');
  EXPECT_EQ(e.shown(), "");
}

// Positions count from 1. endPos is where GTWORD leaves pos, which is the place after the word,
// except that a parenthesis leaves it unmoved.
struct WordCase {
  const char* line;
  Word startPos;
  const char* word;
  Word endPos;
};

TEST(Gtword, SeparatorsAndParentheses) {
  // From position 2 on, a start on a separator steps past it: "2 ROADS" from 2 takes places 3 to 7
  // and ends at 8. A blank, then a comma or semicolon, count as one separator, but a further blank
  // gives an empty word, as in "2 , ROADS", which stops at 4. At position 1 nothing is stepped
  // past, so "  ABC" stays at 1. A start of 0 acts as 1.
  const WordCase cases[] = {
      {"2 ROADS", 1, "2", 2},     {"2 ROADS", 2, "ROADS", 8},  {"2,ROADS", 2, "ROADS", 8},
      {"2 ;ROADS", 2, "ROADS", 9}, {"2 , ROADS", 2, "", 4},     {"2; ROADS", 2, "", 3},
      {"2  ROADS", 2, "", 3},     {"  ABC", 1, "", 1},         {"(A)", 1, "(", 1},
      {"ROADS(1)", 1, "ROADS", 6}, {"ROADS(1)", 6, "(", 6},     {"ROADS.HD", 0, "ROADS.HD", 9},
      {"ABCDEFGHIJKL", 1, "ABCDEFGHIJKL", 13},                  {"", 1, "", 1},
  };
  for (const auto& c : cases) {
    Env e;
    Line l = lineOf(c.line);
    WordBuf w{};
    Word pos = c.startPos;
    GTWORD(e.inp, l, w, pos);
    EXPECT_EQ(textOf(w), c.word) << c.line << " @" << c.startPos;
    EXPECT_EQ(pos, c.endPos) << c.line << " @" << c.startPos;
  }
}

// The same words where they end the line's 80 places (so that a word reaches the line's end).
TEST(Gtword, WordsAtTheEndOfTheLine) {
  const WordCase cases[] = {
      {"2 ROADS", 2, "ROADS", 8}, {"2,ROADS", 2, "ROADS", 8}, {"2 ;ROADS", 2, "ROADS", 9}, {"2 , ROADS", 2, "", 4},
      {"2; ROADS", 2, "", 3},     {"ROADS(1)", 6, "(", 6},    {"X ABCDEFGHIJKL", 2, "ABCDEFGHIJKL", 15},
  };
  for (const auto& c : cases) {
    const std::string text = c.line;
    // Moves the text against the line's end: "2 ROADS" has 7 characters, so the shift is 73, the
    // start 75 and the end 81, one past the last place.
    const Word shift = static_cast<Word>(80 - text.size());
    Env e;
    Line l = lineOf(std::string(static_cast<size_t>(shift), 'Z') + text);
    WordBuf w{};
    Word pos = static_cast<Word>(c.startPos + shift);
    GTWORD(e.inp, l, w, pos);
    EXPECT_EQ(textOf(w), c.word) << c.line;
    EXPECT_EQ(pos, c.endPos + shift) << c.line;
  }
  // Thirteen characters up to the line's end: too long.
  Env e("next\n");
  // 66 fillers, a blank at 67 and 13 letters fill exactly 80 places.
  Line l = lineOf(std::string(66, 'Z') + " ABCDEFGHIJKLM");
  WordBuf w{};
  Word pos = 67;
  GTWORD(e.inp, l, w, pos);
  EXPECT_EQ(textOf(w), "NEXT");
  EXPECT_EQ(e.shown(), "WORD TOO LONG ABCDEFGHIJKLM PLEASE RE-ENTER \r\n\r\n? ");
}

TEST(Gtword, TooLongAsksForANewLine) {
  Env e("next\n");
  Line l = lineOf("ABCDEFGHIJKLM");
  WordBuf w{};
  Word pos = 1;
  GTWORD(e.inp, l, w, pos);
  EXPECT_EQ(textOf(w), "NEXT");
  EXPECT_EQ(e.shown(), "WORD TOO LONG ABCDEFGHIJKLM PLEASE RE-ENTER \r\n\r\n? ");
}

// With no line left to replace the long word, GTWORD must return an empty word rather than ask
// again for ever.
TEST(Gtword, TooLongAtTheEndOfInputGivesAnEmptyWord) {
  Env e("");
  Line l = lineOf("ABCDEFGHIJKLMNOP");
  WordBuf w{};
  Word pos = 1;
  GTWORD(e.inp, l, w, pos);
  EXPECT_EQ(w[0], 0);
  EXPECT_NE(e.shown().find("END OF INPUT FILE ENCOUNTERED"), std::string::npos);
}

TEST(Newlin, Conversions) {
  // A minus counts wherever it stands among the digits, so "4-2" is -42. A full stop ends the
  // number with pos on it; another bad character sets pos to -1 and keeps the digits so far,
  // without the sign ("-3X" gives 3). Values wrap in 16 bits: 40000 - 65536 = -25536.
  struct Case {
    const char* text;
    Word value, pos;
  } cases[] = {{"42", 42, 3},     {"-42", -42, 4},  {"4-2", -42, 4}, {"12X", 12, -1},   {"-3X", 3, -1},
               {"1.5", 1, 2},     {"40000", -25536, 6}, {"", 0, 1},  {"65538", 2, 6},  {"2X", 2, -1}};
  for (const auto& c : cases) {
    Env e;
    WordBuf t{};
    setText(t, c.text);
    Word v = 99, pos = 1;
    NEWLIN(e.inp, t, v, pos);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(pos, c.pos) << c.text;
  }
}

TEST(Newlin, StepsPastTheSeparatorAndReadsPastTheWordAsZero) {
  Env e;
  Line l = lineOf("7 35");
  Word v = 0, pos = 2;
  NEWLIN(e.inp, l, v, pos);
  EXPECT_EQ(v, 35);
  WordBuf full{};
  full.fill('1');
  pos = 1;
  NEWLIN(e.inp, full, v, pos);  // the 17th word lies past the array and ends the number
  EXPECT_EQ(pos, 17);
  EXPECT_EQ(v, 29127);  // sixteen ones, wrapped in 16 bits
}

TEST(Newlin, NewLineAfterPosition80ResumesAtItsFirstCharacter) {
  Env e("5\n");
  Line l{};
  // Digits in all 80 places leave the number without an end, which is what makes NEWLIN ask for
  // another line. The 5 is then read at place 1, so pos ends at 2.
  l.fill('1');
  Word v = 0, pos = 1;
  NEWLIN(e.inp, l, v, pos);
  EXPECT_EQ(pos, 2);
  EXPECT_NE(e.shown().find("ENTER NEW LINE OF DATA"), std::string::npos);
}

}  // namespace
}  // namespace cat
