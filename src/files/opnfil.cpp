// Opening files by kind.
#include "files/opnfil.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace cat {

namespace {

// The characters a file name keeps: digits, letters, the full stop and the backslash.
constexpr std::array<bool, 256> kKept = [] {
  std::array<bool, 256> kept{};
  for (int c = 0; c < 256; ++c)
    kept[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '\\';
  return kept;
}();

// MKFNAM's 25 characters, into out; returns the length up to the last character kept (the
// name without its trailing blanks).
size_t makeName(CWords name, char* out) {
  const size_t have = std::min<size_t>(name.size(), 25);  // the words looked at; those after them read as 0
  const bool packed = have > 0 && name[0] > 255;        // two characters a word, unpacked as UNPKCH does
  std::memset(out, ' ', 25);
  size_t len = 0;
  // A character is kept when it is a digit, a letter, a full stop or a backslash; a blank or a
  // NUL ends the name.
  auto put = [out, &len](size_t p, Word c) {
    if (c == 32 || c == 0) return false;
    if (c > 0 && c < 256 && kKept[static_cast<size_t>(c)]) {
      out[p] = static_cast<char>(c);
      len = p + 1;
    }
    return true;
  };
  if (!packed) {
    for (size_t p = 0; p < have; ++p)
      if (!put(p, name[p])) break;
    return len;
  }
  // Two places a word; the words past the name's end read as 0 and end it.
  for (size_t k = 0; k < 13 && k < have; ++k) {
    const uint16_t v = static_cast<uint16_t>(mag16(name[k]));
    if (!put(2 * k, static_cast<Word>(v & 0xFF))) break;
    if (2 * k + 1 < 25 && !put(2 * k + 1, static_cast<Word>(v >> 8))) break;
  }
  return len;
}

}  // namespace

std::string MKFNAM(CWords name) {
  char out[25];
  makeName(name, out);
  return std::string(out, sizeof out);
}

void OPNFIL(IoSystem& io, Word channel, CWords name, Word kind, Word recl, Word access, Word& status) {
  status = 0;
  char fname[25];
  const size_t len = makeName(name, fname);
  if (static_cast<uint8_t>(fname[0]) < '0') {
    status = kNameNotAcceptable;
    return;
  }
  if (kind < 0 || kind > 3 || access < 0 || access > 2) return;
  // The I/O layer drops the name's trailing blanks itself; dropped here already (makeName tells
  // where they start), the name is short enough to be kept without an allocation, made once in
  // the options it is opened by.
  OpenOptions spec;
  const std::string& given = spec.name.emplace(fname, len);
  const bool existed = io.exists(given);
  if ((kind == 0 || kind == 3) && existed) {
    OpenOptions old;
    old.name = given;
    old.status = OpenStatus::Old;
    Word s = io.open(channel, old);
    if (s <= 0) s = io.close(channel, Disposition::Delete);
    if (s > 0) {
      status = s;
      return;
    }
  }
  spec.access = access == 2 ? Access::Direct : Access::Sequential;
  if (access == 0) spec.form = Form::Formatted;
  if (access == 1) spec.form = Form::Unformatted;
  if (access == 2) spec.recl = recl;
  const bool asOld = kind == 1 || (kind == 2 && existed);
  if (kind == 3) {
    spec.name.reset();
    spec.status = OpenStatus::Scratch;
  } else {
    spec.status = asOld ? OpenStatus::Old : OpenStatus::New;
  }
  status = io.open(channel, spec);
}

}  // namespace cat
