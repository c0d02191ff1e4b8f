// Line and word input routines.
#include "input/input.h"

#include <algorithm>

#include "platform/ascii.h"
#include "text/status.h"

namespace cat {

using namespace layout;

namespace {

// The characters that end a word: 0, blank, comma and semicolon, and the parentheses (a word of
// their own). All lie below 64, so one mask tells them.
constexpr uint64_t bitOf(int c) { return uint64_t{1} << c; }
constexpr uint64_t kWordEnds = bitOf(0) | bitOf(' ') | bitOf(',') | bitOf(';') | bitOf('(') | bitOf(')');
constexpr bool endsWord(Word c) { return static_cast<uint16_t>(c) < 64 && (kWordEnds >> c) & 1u; }

// The prompt of a line read from the console.
const Layout kPrompt{nl, lit(" ? "), noEnd};

}  // namespace

void READIN(InputEnv& env, Words line, Word length, Word& position, Word& last) {
  position = 0;
  if (env.conIn <= 6) env.io.writeFormatted(env.conOut, kPrompt, {});
  const int n = std::clamp<int>(length, 0, 132);
  // Words 1 to n of the line, one character each, as a formatted read of n one-character
  // fields fills them.
  const size_t count = std::min(static_cast<size_t>(n), line.size());
  size_t got = 0;
  const Word status = env.io.readChars(env.conIn, line.subspan(0, count), got);
  env.lastStatus = status;
  if (status == st::kEof) {
    position = 0;
    last = 0;
    env.io.writeFormatted(env.conOut, {lit(" *READIN*  END OF INPUT FILE ENCOUNTERED")}, {});
    return;
  }
  Word* text = line.data();
  // Each character is its low byte, upper-cased, and the trailing blanks become zeros: the
  // columns the line did not reach (blank), then the blanks it ends with, then the characters
  // before them are upper-cased (upper-casing makes no blank).
  size_t kept = count;
  if (status == st::kOk) {
    std::fill(text + got, text + count, Word{0});
    kept = got;
  }
  while (kept > 0 && lowByte(text[kept - 1]) == 32) text[--kept] = 0;
  for (size_t i = 0; i < kept; ++i) {
    text[i] = static_cast<Word>(asciiUpper(static_cast<int>(lowByte(text[i]))));
  }
  last = static_cast<Word>(kept);
  position = 1;
}

void GTWORD(InputEnv& env, Words line, Words word, Word& position) {
  for (;;) {
    CLRBUF(word, 10);
    int count = 0;
    if (position == 0) position = 1;
    auto cur = [&]() { return at(line, position); };
    auto step = [&]() { position = wrap16(position + 1); };
    if (position > 1) {
      if (cur() == 0) step();
      if (cur() == ' ') step();
      if (cur() == '(' || cur() == ')') {
        put(word, 1, cur());
        return;
      }
      if (cur() == ',') step();
      if (cur() == ';') step();
    }
    const size_t from = static_cast<size_t>(std::max<int32_t>(position, 1) - 1);
    if (position >= 1 && from + kWordMax + 1 <= line.size() && word.size() >= static_cast<size_t>(kWordMax)) {
      // The line holds every place the word can reach: its characters are read straight off.
      const Word* l = line.data() + from;
      size_t k = 0;
      bool tooLong = false;
      for (;; ++k) {
        const Word c = l[k];
        if (endsWord(c)) {
          if (k == 0 && (c == '(' || c == ')')) word[0] = c;
          break;
        }
        if (k == kWordMax) {  // one character too many
          tooLong = true;
          break;
        }
        word[k] = c;
      }
      position = wrap16(position + static_cast<int32_t>(k));
      if (!tooLong) return;
    } else {
      for (;;) {
        const Word c = cur();
        if (c == 0 || c == ' ' || c == ',' || c == ';') return;
        if (c == '(' || c == ')') {
          if (count == 0) put(word, 1, c);
          return;
        }
        ++count;
        if (count == kWordMax + 1) break;
        put(word, count, c);
        step();
      }
    }
    // Too long: show the 13 characters and take the word from a new line.
    std::vector<Word> shown;
    for (int p = position - kWordMax; p <= position; ++p) shown.push_back(at(line, p));
    static const Layout kTooLong{lit(" WORD TOO LONG "), A(1).times(kWordMax + 1), lit(" PLEASE RE-ENTER ")};
    env.io.writeFormatted(env.conOut, kTooLong, {CWords(shown)});
    Word scratch = 0;
    READIN(env, line, 80, position, scratch);
    if (env.lastStatus == st::kEof) {
      CLRBUF(word, 10);  // no more input: the word stays empty
      return;
    }
  }
}

void NEWLIN(InputEnv& env, Words text, Word& value, Word& position) {
  value = 0;
  bool minus = false;
  if (position == 0) position = 1;
  else if (position != 1) position = wrap16(position + 1);
  for (;;) {
    if (position > 80) {
      static const Layout kNewLine{lit(" ENTER NEW LINE OF DATA ")};
      env.io.writeFormatted(env.conOut, kNewLine, {});
      Word scratch = 0;
      READIN(env, text, 80, position, scratch);
      if (env.lastStatus == st::kEof) {  // no more input: the number ends here
        if (minus) value = wrap16(-static_cast<int32_t>(value));
        return;
      }
      // The conversion goes on from the new line's first character.
    }
    const Word c = at(text, position);
    if (c == ',' || c == ' ' || c == '.' || c == ';' || c == 0) {
      if (minus) value = wrap16(-static_cast<int32_t>(value));
      return;
    }
    if ((c < '0' || c > '9') && c != '-') {
      position = -1;
      return;
    }
    if (c == '-') minus = true;
    else value = wrap16(static_cast<int32_t>(value) * 10 + (c - 48));
    position = wrap16(position + 1);
  }
}

}  // namespace cat
