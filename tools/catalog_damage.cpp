// Damages of a directory file and the changes that mend them.
#include "catalog_damage.h"

#include <algorithm>

#include "files/format.h"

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

std::string describe(const Removal& r) {
  if (r.repeat) return "entry " + std::to_string(r.index) + " repeats entry " + std::to_string(r.index - 1) + " byte for byte";
  if (r.count == 1) return "entry " + std::to_string(r.index) + " is all zero bytes";
  return "entries " + std::to_string(r.index) + " to " + std::to_string(r.index + r.count - 1) + " are all zero bytes";
}

std::string cause(const Removal& r) {
  return r.repeat ? "left by an interrupted command" : "left by an interrupted command or a power loss";
}

// Entries of the partial last record that are not whole.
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

}  // namespace

bool DamagePlan::removed(int index) const {
  return std::any_of(removals.begin(), removals.end(),
                     [index](const Removal& r) { return index >= r.index && index < r.index + r.count; });
}

DamagePlan planRepair(const suite::Bytes& bytes) {
  DamagePlan p;
  p.length = bytes.size();
  if (bytes.empty()) return p;  // catmnt initializes an empty file
  if (bytes.size() < kEntry) {
    p.tooShort = true;
    return p;
  }
  p.image = bytes;
  if (bytes.size() % kRecord != 0) {
    p.padRecord = static_cast<int>(bytes.size() / kRecord) + 1;
    p.padBytes = bytes.size() % kRecord;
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
      if (run != nullptr && !run->repeat && run->index + run->count == e) {
        ++run->count;
      } else {
        p.removals.push_back({e, 1, false});
      }
    } else if (e >= 3 && sameEntries(p.image, e, e - 1)) {
      p.removals.push_back({e, 1, true});
    }
  }
  p.finalLast = p.rebuiltLast;
  for (const Removal& r : p.removals) p.finalLast -= r.count;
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

std::string tooShortReason(const DamagePlan& p) {
  return "it holds " + std::to_string(p.length) +
         " bytes, less than the " + std::to_string(kEntry) + " of a directory header, so whether they are a header cannot be told; "
         "such a file holds no map: if it is a project file that catmnt was initializing, empty it and catmnt "
         "initializes it again";
}

std::vector<std::string> damageFindings(const DamagePlan& p, const std::string& file) {
  std::vector<std::string> out;
  const std::string mends = "; 'catsuite repair " + file + "' mends it";
  const std::string f = file + ": ";
  if (p.tooShort) {
    out.push_back(f + "length " + std::to_string(p.length) + " holds no whole header entry; 'catsuite repair " + file +
                  "' leaves it alone: " + tooShortReason(p));
    return out;
  }
  if (p.padRecord != 0)
    out.push_back(f + "length " + std::to_string(p.length) + " is not a multiple of " + std::to_string(kRecord) + ": " + partialRecord(p) + ", so " +
                  cutEntries(p) + " not whole" + mends + " (pads the record with zero bytes)");
  if (p.lastBelowOne) {
    const std::string after = p.mapsAfterHeader.empty()
                                  ? ", and no entry after it holds a map"
                                  : ", while " + entryRuns(p.mapsAfterHeader) +
                                        (p.mapsAfterHeader.size() == 1 && p.mapsAfterHeader[0].first == p.mapsAfterHeader[0].second
                                             ? " holds a map"
                                             : " hold maps");
    out.push_back(f + lowHeader(p) + after + mends + " (the last entry index becomes " + newLast(p) + ")");
  }
  if (p.lastPastFile) out.push_back(f + pastFile(p) + mends + " (the last entry index becomes " + newLast(p) + ")");
  for (const Removal& r : p.removals)
    out.push_back(f + describe(r) + ": " + cause(r) + mends + (r.count == 1 ? " (removes it)" : " (removes them)"));
  return out;
}

std::vector<std::string> repairLines(const DamagePlan& p, const std::string& file, bool dryRun) {
  std::vector<std::string> out;
  const std::string f = file + ": ";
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
  for (const Removal& r : p.removals)
    out.push_back(f + describe(r) + " (" + cause(r) + "): " + (dryRun ? "would be removed" : "removed"));
  if (p.finalLast != p.last)
    out.push_back(f + "last entry index " + std::to_string(p.last) + (dryRun ? " would become " : " becomes ") +
                  std::to_string(p.finalLast));
  return out;
}

}  // namespace cat::report
