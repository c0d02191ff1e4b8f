// Line and word input: reading a typed line (READIN), taking words from it (GTWORD) and
// converting a number (NEWLIN).
#pragma once

#include "io/iosys.h"
#include "text/word.h"

namespace cat {

// The console channels that the input routines read and write, and the status of the last line
// read (so that the menu can tell that the input has ended).
struct InputEnv {
  IoSystem& io;
  Word conOut = 6;
  Word conIn = 5;
  Word lastStatus = 0;
};

// Reads one line into words 1 to length (at most 132), upper-cased, trailing blanks turned to 0.
// The "? " prompt is written only when the input channel is 6 or less. At the end of input the
// line is left as it was, position and last are 0.
void READIN(InputEnv& env, Words line, Word length, Word& position, Word& last);

// The most characters a word holds: GTWORD asks for a new line at the one after them.
constexpr int kWordMax = 12;

// Takes the next word (1 to kWordMax characters) of the line into the word buffer, stepping over one
// separator of each kind. A parenthesis is a word of its own; one that follows characters of a
// word ends that word (ROADS(1) gives ROADS, the position staying on the parenthesis).
void GTWORD(InputEnv& env, Words line, Words word, Word& position);

// Converts word text to a signed 16-bit number (wrapping); the sign may stand anywhere among the
// digits. Position -1: a character that cannot be part of a number.
void NEWLIN(InputEnv& env, Words text, Word& value, Word& position);

}  // namespace cat
