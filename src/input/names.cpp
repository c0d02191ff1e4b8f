// Name extraction.
#include "input/names.h"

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
  std::array<Word, 30> work{};
  if (selector > 0) {
    LSTNAM(list, work, selector);  // a position beyond the list gives an empty name
    UNPKCH(work, 30);
  } else {
    copyWords(work, name, 25);
    if (selector == 0) UNPKCH(work, 30);
  }
  int i = 11;
  for (int p = 1; p <= 25; ++p) {
    const Word m = mag16(at(work, p));
    if (m == 32 || m == 0) {
      i = p;
      break;
    }
  }
  const char* letters = kindLetters(kind);
  if (kind > 0 && letters[0] != '\0') {
    if ((kind == 1 || kind == 2) && i - 1 >= 3 && at(work, i - 3) == '.') i -= 3;
    put(work, i, '.');
    put(work, i + 1, letters[0]);
    put(work, i + 2, letters[1]);
    i += 3;
  } else if (kind < 0) {
    put(work, i, '.');
    put(work, i + 1, static_cast<Word>(64 - kind));
    i += 2;
  }
  for (int p = i; p <= 30; ++p) put(work, p, 0);
  PACKCH(work, result, 30);
}

}  // namespace cat
