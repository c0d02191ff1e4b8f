// Damages of a directory file and the changes that mend them.
#include "catalog_damage.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "catalog_report.h"
#include "files/format.h"
#include "text_out.h"

namespace cat::report {

namespace {

constexpr size_t kRecord = DIR_RECORD_BYTES, kEntry = DIR_ENTRY_BYTES;

size_t offsetOf(int e) { return dir_entry_pos(e); }

bool zeroEntry(const suite::Bytes& b, int e) {
  const auto from = b.begin() + static_cast<std::ptrdiff_t>(offsetOf(e));
  return std::all_of(from, from + kEntry, [](uint8_t c) { return c == 0; });
}

bool sameEntries(const suite::Bytes& b, int e, int f) {
  return std::equal(b.begin() + static_cast<std::ptrdiff_t>(offsetOf(e)),
                    b.begin() + static_cast<std::ptrdiff_t>(offsetOf(e) + kEntry),
                    b.begin() + static_cast<std::ptrdiff_t>(offsetOf(f)));
}

// A map's entry: its name is not empty.
bool holdsMap(const suite::Bytes& b, int e) { return b[offsetOf(e)] != 0; }

// The last entry from 2 to limit that holds a map; 1 when none does.
int lastMap(const suite::Bytes& b, int limit) {
  for (int e = limit; e >= 2; --e)
    if (holdsMap(b, e)) return e;
  return 1;
}

// A byte that is not NUL after the first NUL among the name's first 8 characters.
bool strayAfterNul(const uint8_t* name) {
  const uint8_t* end = std::find(name, name + ENTRY_NAME_WORDS, uint8_t{0});
  return std::any_of(end, name + ENTRY_NAME_WORDS, [](uint8_t c) { return c != 0; });
}

// FNDMAP's key of an entry's name: its first 8 characters as UNPKCH gives them.
std::array<Word, 8> keyOf(const uint8_t* name) {
  std::array<Word, 16> w{};
  for (int i = 0; i < ENTRY_NAME_WORDS; ++i) w[static_cast<size_t>(i)] = makeWord(name[2 * i], name[2 * i + 1]);
  UNPKCH(w, ENTRY_NAME_BYTES);
  std::array<Word, 8> k{};
  std::copy_n(w.begin(), k.size(), k.begin());
  return k;
}

std::string shownName(const uint8_t* name) {
  const std::string b(reinterpret_cast<const char*>(name), ENTRY_NAME_BYTES);
  return txt::hex(b.substr(0, ENTRY_NAME_WORDS));
}

// The copies that a removal of several maps in one pass leaves when it is cut short: the pass
// writes the new catalog record by record, so the disk shows the new entries up to the end of a
// record and the old ones after it, under the old header; the kept entries that had moved into
// that record or before it from after it stand a second time in the old part, in their order,
// with the maps whose removal was not reached yet among them. At each record's end, the entries
// before it (those no other removal takes) that repeat, byte for byte and in their order, entries
// after it are found from the last one back, each matched with the last such entry before the
// match of the one after it; they join the removals, merged in index order.
void findCopies(DamagePlan& p) {
  const int last = p.rebuiltLast;
  std::vector<char> out(static_cast<size_t>(std::max(last, 1)) + 1, 0);
  for (const Removal& r : p.removals)
    for (int e = r.index; e < r.index + r.count; ++e) out[static_cast<size_t>(e)] = 1;
  // Where each entry's bytes stand among those that stay, in index order.
  std::map<std::string, std::vector<int>> at;
  auto bytesOf = [&p](int e) { return std::string(reinterpret_cast<const char*>(&p.image[offsetOf(e)]), kEntry); };
  for (int e = 2; e <= last; ++e)
    if (!out[static_cast<size_t>(e)]) at[bytesOf(e)].push_back(e);
  std::vector<Removal> copies;
  for (int end = DIR_ENTRIES_PER_RECORD; end < last; end += DIR_ENTRIES_PER_RECORD) {
    int limit = last + 1, first = 0, lastMatch = 0;
    int e = end;
    for (; e >= 2; --e) {
      if (out[static_cast<size_t>(e)]) continue;
      const std::vector<int>& same = at[bytesOf(e)];
      auto it = std::lower_bound(same.begin(), same.end(), limit);  // the last one before limit ...
      if (it == same.begin() || *std::prev(it) <= end) break;       // ... that lies after the record's end
      limit = *std::prev(it);
      if (lastMatch == 0) lastMatch = limit;
      first = limit;
      out[static_cast<size_t>(e)] = 2;
    }
    if (lastMatch == 0) continue;
    // The copies as runs of entries in a row (entries that other removals take lie among them).
    for (int k = e + 1; k <= end; ++k) {
      if (out[static_cast<size_t>(k)] != 2) continue;
      if (!copies.empty() && copies.back().index + copies.back().count == k && copies.back().to == lastMatch) {
        ++copies.back().count;
      } else {
        copies.push_back({k, 1, Removal::What::Copies, first, lastMatch});
      }
    }
  }
  if (copies.empty()) return;
  p.removals.insert(p.removals.end(), copies.begin(), copies.end());
  std::sort(p.removals.begin(), p.removals.end(), [](const Removal& a, const Removal& b) { return a.index < b.index; });
}

}  // namespace

bool DamagePlan::empty() const {
  return !tooLong && !tooShort && padRecord == 0 && rebuiltLast == last && removals.empty() &&
         std::none_of(clearings.begin(), clearings.end(), [](const Clearing& c) { return c.repeats == 0; });
}

bool DamagePlan::removed(int index) const {
  return std::any_of(removals.begin(), removals.end(),
                     [index](const Removal& r) { return index >= r.index && index < r.index + r.count; });
}

const Clearing* DamagePlan::clearing(int index) const {
  for (const Clearing& c : clearings)
    if (c.index == index) return &c;
  return nullptr;
}

DamagePlan planRepair(const suite::Bytes& bytes, uint64_t length, names::Typist& typist) {
  DamagePlan p;
  p.length = length;
  if (length == 0) return p;  // catmnt initializes an empty file
  if (length < kEntry) {
    p.tooShort = true;
    p.held = bytes;
    return p;
  }
  p.tooLong = length > DIR_MAX_BYTES;
  p.image = bytes;
  if (p.image.size() > DIR_MAX_BYTES) p.image.resize(DIR_MAX_BYTES);
  if (p.image.size() % kRecord != 0) {
    p.padRecord = static_cast<int>(p.image.size() / kRecord) + 1;
    p.padBytes = p.image.size() % kRecord;
    p.image.resize(static_cast<size_t>(p.padRecord) * kRecord, 0);
  }
  p.records = static_cast<int>(p.image.size() / kRecord);
  const int held = p.records * DIR_ENTRIES_PER_RECORD;
  const int limit = std::min<int>(held, DIR_LAST_INDEX_MAX);
  p.last = dir_header_last(p.image.data());
  p.zeroHeaderRecord = std::all_of(p.image.begin(), p.image.begin() + kRecord, [](uint8_t c) { return c == 0; });
  if (p.last < 1) {
    p.lastBelowOne = true;
    p.rebuiltLast = lastMap(p.image, limit);
    for (int e = 2; e <= limit; ++e) {
      if (!holdsMap(p.image, e)) continue;
      if (!p.mapsAfterHeader.empty() && p.mapsAfterHeader.back().second == e - 1) {
        p.mapsAfterHeader.back().second = e;
      } else {
        p.mapsAfterHeader.push_back({e, e});
      }
    }
  } else if (p.last > held) {
    p.lastPastFile = true;
    p.rebuiltLast = lastMap(p.image, limit);
  } else {
    p.rebuiltLast = p.last;
  }

  for (int e = 2; e <= p.rebuiltLast; ++e) {
    if (zeroEntry(p.image, e)) {
      Removal* run = p.removals.empty() ? nullptr : &p.removals.back();
      if (run != nullptr && run->what == Removal::What::Zeros && run->index + run->count == e) {
        ++run->count;
      } else {
        p.removals.push_back({e, 1, Removal::What::Zeros});
      }
    } else if (e >= 3 && sameEntries(p.image, e, e - 1)) {
      Removal* run = p.removals.empty() ? nullptr : &p.removals.back();
      if (run != nullptr && run->what == Removal::What::Repeat && run->index + run->count == e) {
        ++run->count;  // the same entry again
      } else {
        p.removals.push_back({e, 1, Removal::What::Repeat});
      }
    }
  }
  findCopies(p);
  p.finalLast = p.rebuiltLast;
  for (const Removal& r : p.removals) p.finalLast -= r.count;

  // Names kept from every typed word by stray bytes after their first NUL, which clearing those
  // alone would make reachable: cleared, unless the name would then be another entry's.
  std::map<std::array<Word, 8>, int> keys;  // the names as they stay, the first entry of each
  for (int e = 2; e <= p.rebuiltLast; ++e) {
    if (p.removed(e) || !holdsMap(p.image, e)) continue;
    const uint8_t* name = &p.image[offsetOf(e)];
    if (strayAfterNul(name)) {
      const names::EntryReach r = names::entryReach(typist, name);
      if (r.stray) {
        p.clearings.push_back({e, 0, r.cleared});
        continue;
      }
    }
    keys.emplace(keyOf(name), e);
  }
  for (Clearing& c : p.clearings) {
    const auto [at, fresh] = keys.emplace(keyOf(c.cleared.data()), c.index);
    if (!fresh) c.repeats = at->second;
  }
  return p;
}

std::string entryRuns(const std::vector<std::pair<int, int>>& runs) {
  constexpr size_t kShown = 6;
  std::string s;
  int entries = 0;
  for (const auto& [a, b] : runs) entries += b - a + 1;
  s = entries == 1 ? "entry " : "entries ";
  int shownEntries = 0;
  for (size_t i = 0; i < runs.size() && i < kShown; ++i) {
    if (i > 0) s += i + 1 == runs.size() ? " and " : ", ";
    const auto [a, b] = runs[i];
    s += a == b ? std::to_string(a) : std::to_string(a) + " to " + std::to_string(b);
    shownEntries += b - a + 1;
  }
  if (runs.size() > kShown) s += " and " + std::to_string(entries - shownEntries) + " more";
  return s;
}

std::string describe(const Removal& r) {
  const std::string run = r.count == 1 ? "entry " + std::to_string(r.index)
                                       : "entries " + std::to_string(r.index) + " to " + std::to_string(r.index + r.count - 1);
  switch (r.what) {
    case Removal::What::Repeat:
      return run + (r.count == 1 ? " repeats entry " : " repeat entry ") + std::to_string(r.index - 1) + " byte for byte";
    case Removal::What::Copies:
      if (r.from == r.to) return run + " repeats entry " + std::to_string(r.from) + " byte for byte";
      return run + " repeat" + (r.count == 1 ? "s" : "") + ", in their order, entries among " + std::to_string(r.from) +
             " to " + std::to_string(r.to) + " byte for byte";
    case Removal::What::Zeros: break;
  }
  return run + (r.count == 1 ? " is" : " are") + " all zero bytes";
}

std::string cause(const Removal& r) {
  switch (r.what) {
    // One DELETE cut short leaves one entry twice in a row; a removal of several in one pass, cut
    // short before its header, leaves the last map once for each entry it removes.
    case Removal::What::Repeat: return r.count == 1 ? "left by an interrupted command" : "left by a removal of several maps that was cut short";
    case Removal::What::Copies: return "left by a removal of several maps that was cut short";
    case Removal::What::Zeros: break;
  }
  return "left by an interrupted command or a power loss";
}

std::string cutEntries(const DamagePlan& p) {
  const int first = dir_first_of_record(p.padRecord) + static_cast<int>(p.padBytes / kEntry);
  const int last = dir_last_of_record(p.padRecord);
  return first == last ? "entry " + std::to_string(first) + " is" : "entries " + std::to_string(first) + " to " + std::to_string(last) + " are";
}

std::string partialRecord(const DamagePlan& p) {
  return "record " + std::to_string(p.padRecord) + " holds " + std::to_string(p.padBytes) + " of its " + std::to_string(kRecord) + " bytes";
}

std::string lowHeader(const DamagePlan& p) {
  return p.zeroHeaderRecord ? "record 1 is all zero bytes (the header gives last entry index 0)"
                            : "header last entry index " + std::to_string(p.last) + " is below 1";
}

std::string pastFile(const DamagePlan& p) {
  return "header last entry index " + std::to_string(p.last) + " lies beyond the " + std::to_string(p.records * DIR_ENTRIES_PER_RECORD) +
         " entries of the file's " + std::to_string(p.records) + (p.records == 1 ? " record" : " records");
}

std::string newLast(const DamagePlan& p) {
  return p.rebuiltLast > 1 ? std::to_string(p.rebuiltLast) + ", the last entry that holds a map"
                           : "1, as no entry holds a map";
}

std::string pastRecords(const DamagePlan& p) {
  return "the " + std::to_string(p.length - DIR_MAX_BYTES) + " bytes past its record " + std::to_string(DIR_MAX_RECORDS) +
         " (byte " + std::to_string(DIR_MAX_BYTES) + "), the last that any catalog can have, which catmnt never reads";
}

std::string heldBytes(const DamagePlan& p) {
  return "it held " + std::to_string(p.held.size()) + (p.held.size() == 1 ? " byte: " : " bytes: ") +
         txt::hex(std::string(p.held.begin(), p.held.end()));
}

std::vector<std::string> repairLines(const DamagePlan& p, const std::string& file, bool dryRun) {
  std::vector<std::string> out;
  const std::string f = file + ": ";
  if (p.tooShort) {
    out.push_back(f + heldBytes(p) + ", part of a header at most");
    out.push_back(f + (dryRun ? "would be replaced" : "replaced") +
                  " by the empty header that catmnt initializes (last entry index 1, no map)");
    return out;
  }
  if (p.tooLong) out.push_back(f + pastRecords(p) + ": " + (dryRun ? "would be cut" : "cut"));
  if (p.padRecord != 0)
    out.push_back(f + partialRecord(p) + ": " + (dryRun ? "would be padded" : "padded") +
                  " with zero bytes to a whole record, its bytes kept");
  if (p.lastBelowOne) {
    out.push_back(f + lowHeader(p) + ": the last entry index " + (dryRun ? "would be" : "is") + " rebuilt as " + newLast(p));
    if (p.rebuiltLast > 1)
      out.push_back(f + "note: the last of these entries may be maps deleted earlier (a DELETE leaves the old last "
                        "entry beyond the last entry index); 'catsuite dump " + file +
                    "' shows them, and DELETE in catmnt removes any that should not be there");
  }
  if (p.lastPastFile)
    out.push_back(f + pastFile(p) + ": " + (dryRun ? "would be lowered" : "lowered") + " to " + newLast(p));
  for (const Clearing& c : p.clearings) {
    const std::string named(reinterpret_cast<const char*>(c.cleared.data()), strnlen(reinterpret_cast<const char*>(c.cleared.data()), ENTRY_NAME_BYTES));
    const std::string entry = "entry " + std::to_string(c.index) + " " + printable(named) + ": the bytes after the first NUL of its name (" +
                              shownName(&p.image[offsetOf(c.index)]) + ")";
    if (c.repeats == 0) {
      out.push_back(f + entry + (dryRun ? " would be cleared" : " cleared") + ", which makes the name reachable");
    } else {
      out.push_back(f + entry + " left as they are: cleared, the name would repeat entry " + std::to_string(c.repeats) +
                    "; 'catsuite remove " + file + " --entry " + std::to_string(c.index) + "' removes the entry");
    }
  }
  for (const Removal& r : p.removals)
    out.push_back(f + describe(r) + " (" + cause(r) + "): " + (dryRun ? "would be removed" : "removed"));
  if (p.finalLast != p.last)
    out.push_back(f + "last entry index " + std::to_string(p.last) + (dryRun ? " would become " : " becomes ") +
                  std::to_string(p.finalLast));
  return out;
}

}  // namespace cat::report
