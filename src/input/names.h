// Name extraction: a name from word text, packed text or the project's names list turned into a
// packed file name with the extension of a file kind (GTNAM), and the names list lookup (LSTNAM).
#pragma once

#include <array>

#include "io/iosys.h"
#include "text/word.h"

namespace cat {

// The project's names list as the project state file gives it: list word 1 holds the used
// length n, list words 2 to n+1 the n words of the list.
struct NamesList {
  std::array<Word, 302> words{};
  Word used() const { return words[0]; }
};

// The two letters of file kinds 1 to 18; kinds without letters give no extension.
const char* kindLetters(Word kind);

// Words 1 to 5 of dest receive list words k+2 to k+6 and words 6 to 10 become 0, when k is not
// above the list's used length; otherwise dest is left as it was.
void LSTNAM(const NamesList& list, Words dest, Word k);

// Selector -1: word text; 0: packed text; 1 to 300: the names list. Kind 0: no extension;
// 1 to 18: the kind's two letters; -1 to -26: one letter A to Z. Result: 15 words of packed text.
// Status kIllegalParameter (and the ILLEGAL record) for parameters out of range.
constexpr Word kIllegalParameter = 2;
void GTNAM(IoSystem& io, Word conOut, const NamesList& list, Word selector, Word kind, CWords name, Words result,
           Word& status);

}  // namespace cat
