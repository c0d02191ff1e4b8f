// Opening files by kind: a name of word or packed text turned into a file name of accepted
// characters (MKFNAM) and opened new, old, old-or-new or as scratch (OPNFIL).
#pragma once

#include <string>

#include "io/iosys.h"
#include "text/word.h"

namespace cat {

// 25 bytes: digits, letters, full stop and backslash kept at their positions, any other
// character a blank; the name ends at its first blank or zero word.
std::string MKFNAM(CWords name);

// Kind 0 new, 1 old, 2 old or new, 3 scratch; access 0 sequential formatted, 1 sequential
// unformatted, 2 direct with the record length. Status 0 open, 1 name not acceptable, else the
// failing operation's status. Other kinds and access forms open nothing and leave the status.
constexpr Word kNameNotAcceptable = 1;
void OPNFIL(IoSystem& io, Word channel, CWords name, Word kind, Word recl, Word access, Word& status);

}  // namespace cat
