// What an interrupted command, a power loss or bit rot can leave in a directory file, and the
// changes that mend it: bytes past the last record any catalog can have, a file of 1 to 31
// bytes, a last record cut short, a header whose last entry index is below 1 or beyond the file,
// all-zero entries among the maps, an entry repeated right after itself, the copies that a
// removal of several maps cut short leaves before a record's end, and a name whose stray bytes
// after its first NUL keep every typed word from it. check names each damage (finding.h);
// repair carries out the changes. Nothing here reads or writes a file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "suitefiles.h"
#include "typed_names.h"

namespace cat::report {

// One entry or a run of entries taken out of 2..L.
struct Removal {
  enum class What {
    Zeros,   // all 32 bytes of each entry are zero
    Repeat,  // each entry of the run repeats the one before the run byte for byte
    // Entries that end at a record's end and repeat, in their order, entries after it byte for
    // byte: the kept entries that a removal of several maps in one pass (catsuite remove) had
    // moved down when it was cut short, shown again where they were, with the maps whose
    // removal it had not reached among them. The copies go, so that every map keeps its place.
    Copies,
  };
  int index = 0;  // the first entry of the run (a repeat: the entry that repeats the one before)
  int count = 1;  // entries in the run
  What what = What::Zeros;
  int from = 0, to = 0;  // Copies: the first and the last entry that they repeat
};

// A name whose bytes after its first NUL are to be cleared.
struct Clearing {
  int index = 0;
  int repeats = 0;  // the entry whose name it would then repeat (it is left as it is), else 0
  std::array<uint8_t, ENTRY_NAME_BYTES> cleared{};
};

struct DamagePlan {
  uint64_t length = 0;    // bytes in the file
  bool tooLong = false;   // longer than DIR_MAX_BYTES: cut there
  bool tooShort = false;  // 1 to 31 bytes: not even the header entry is whole; the empty header is written
  suite::Bytes held;      // tooShort: the bytes the file held
  // The partial last record (0: none) and the bytes it holds; it is padded with zero bytes.
  int padRecord = 0;
  size_t padBytes = 0;
  suite::Bytes image;     // the file (as far as any catalog reaches) padded to whole records
  int records = 0;        // whole records after padding
  int last = 0;           // L as the header gives it
  bool zeroHeaderRecord = false;  // record 1 is all zero bytes
  bool lastBelowOne = false;      // L below 1: rebuilt from the last entry that holds a map
  bool lastPastFile = false;      // L beyond the entries the file holds: lowered to the last that holds a map
  int rebuiltLast = 0;            // L once the header is mended (L itself when it needs nothing)
  // Entries that hold a map (a name that is not empty) after a header below 1, as runs of first
  // and last index.
  std::vector<std::pair<int, int>> mapsAfterHeader;
  std::vector<Removal> removals;  // in index order, inside 2..rebuiltLast
  std::vector<Clearing> clearings;  // in index order, among the entries that stay
  int finalLast = 0;              // L after the removals

  // Nothing to mend (a name that would repeat another once cleared is left to other commands).
  bool empty() const;
  bool removed(int index) const;
  // The clearing of an entry that repair carries out, or null.
  const Clearing* clearing(int index) const;
};

DamagePlan planRepair(const suite::Bytes& bytes, uint64_t length, names::Typist& typist);

// The words of each damage, for check's findings and repair's lines alike.
std::string entryRuns(const std::vector<std::pair<int, int>>& runs);
std::string partialRecord(const DamagePlan& p);
std::string cutEntries(const DamagePlan& p);
std::string lowHeader(const DamagePlan& p);
std::string pastFile(const DamagePlan& p);
std::string newLast(const DamagePlan& p);
std::string pastRecords(const DamagePlan& p);
std::string describe(const Removal& r);
std::string cause(const Removal& r);
std::string heldBytes(const DamagePlan& p);

// The changes of repair, one line each (with dryRun, what would change).
std::vector<std::string> repairLines(const DamagePlan& p, const std::string& file, bool dryRun);

}  // namespace cat::report
