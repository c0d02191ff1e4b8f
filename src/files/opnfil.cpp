// Opening files by kind.
#include "files/opnfil.h"

#include <array>

namespace cat {

std::string MKFNAM(CWords name) {
  std::array<Word, 30> work{};
  copyWords(work, name, 25);
  if (work[0] > 255) UNPKCH(work, 30);
  std::string out(25, ' ');
  for (int p = 1; p <= 25; ++p) {
    const Word w = at(work, p);
    if (w == 32 || w == 0) break;
    const bool kept = (w >= '0' && w <= '9') || (w >= 'A' && w <= 'Z') || (w >= 'a' && w <= 'z') || w == '.' || w == '\\';
    if (kept) out[static_cast<size_t>(p - 1)] = static_cast<char>(w);
  }
  return out;
}

void OPNFIL(IoSystem& io, Word channel, CWords name, Word kind, Word recl, Word access, Word& status) {
  status = 0;
  const std::string fname = MKFNAM(name);
  if (static_cast<uint8_t>(fname[0]) < '0') {
    status = kNameNotAcceptable;
    return;
  }
  if (kind < 0 || kind > 3 || access < 0 || access > 2) return;
  const bool existed = io.exists(fname);
  if ((kind == 0 || kind == 3) && existed) {
    OpenOptions old;
    old.name = fname;
    old.status = OpenStatus::Old;
    Word s = io.open(channel, old);
    if (s <= 0) s = io.close(channel, Disposition::Delete);
    if (s > 0) {
      status = s;
      return;
    }
  }
  OpenOptions spec;
  spec.access = access == 2 ? Access::Direct : Access::Sequential;
  if (access == 0) spec.form = Form::Formatted;
  if (access == 1) spec.form = Form::Unformatted;
  if (access == 2) spec.recl = recl;
  const bool asOld = kind == 1 || (kind == 2 && existed);
  if (kind == 3) {
    spec.status = OpenStatus::Scratch;
  } else {
    spec.name = fname;
    spec.status = asOld ? OpenStatus::Old : OpenStatus::New;
  }
  status = io.open(channel, spec);
}

}  // namespace cat
