// Name extraction.
#include "input/names.h"

#include <algorithm>

namespace cat {

using namespace layout;

const char* kindLetters(Word kind) {
  static const char* const kTable[18] = {"DT", "DH", "",   "AT", "HD", "CB", "CD", "CC", "CM",
                                         "",   "CV", "AD", "",   "",   "",   "WR", "RD", "MS"};
  return (kind >= 1 && kind <= 18) ? kTable[kind - 1] : "";
}

void LSTNAM(const NamesList& list, Words dest, Word k) {
  if (k > list.used()) return;
  for (int j = 1; j <= 5; ++j) put(dest, j, at(list.words, k + 1 + j));
  for (int j = 6; j <= 10; ++j) put(dest, j, 0);
}

void GTNAM(IoSystem& io, Word conOut, const NamesList& list, Word selector, Word kind, CWords name, Words result,
           Word& status) {
  if (selector < -1 || selector / 7 > 42 || kind < -26 || kind > 18) {
    io.writeFormatted(conOut, {lit(" *GTNAM*  ILLEGAL FIRST "), I(5), lit(" OR SECOND PARAMETER "), I(5)},
                      {selector, kind});
    status = kIllegalParameter;
    return;
  }
  // The name in 30 places of word text. Every place below is within them: the name ends at the
  // first blank or 0 of its first 25 characters (at 11 when there is none), and an extension
  // takes at most 3 more.
  std::array<Word, 30> work;
  size_t i = 10;  // the 0-based place where the name ends
  if (selector < 0) {
    // The name as given: only its characters before the end are copied.
    const size_t given = std::min<size_t>(25, name.size());
    const Word* n = name.data();
    size_t p = 0;
    while (p < given && n[p] != 0 && n[p] != 32 && n[p] != -32) ++p;  // a magnitude of 0 or 32
    if (p < given || given < 25) i = p;  // past the words given, the name reads as 0
    std::copy_n(n, i, work.data());
  } else {
    work.fill(0);
    if (selector > 0) LSTNAM(list, work, selector);  // a position beyond the list gives an empty name
    else std::copy_n(name.data(), std::min<size_t>(25, name.size()), work.data());
    UNPKCH(work, 30);
    for (size_t p = 0; p < 25; ++p) {
      const Word w = work[p];
      if (w == 0 || w == 32 || w == -32) {  // a magnitude of 0 or 32
        i = p;
        break;
      }
    }
  }
  const char* letters = kindLetters(kind);
  if (kind > 0 && letters[0] != '\0') {
    if ((kind == 1 || kind == 2) && i >= 3 && work[i - 3] == '.') i -= 3;
    work[i] = '.';
    work[i + 1] = letters[0];
    work[i + 2] = letters[1];
    i += 3;
  } else if (kind < 0) {
    work[i] = '.';
    work[i + 1] = static_cast<Word>(64 - kind);
    i += 2;
  }
  std::fill(work.begin() + static_cast<std::ptrdiff_t>(i), work.end(), Word{0});
  PACKCH(work, result, 30);
}

}  // namespace cat
