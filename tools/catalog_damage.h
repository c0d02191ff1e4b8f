// What an interrupted command or a power loss can leave in a directory file, and the changes that
// mend it: a last record cut short, a header whose last entry index is below 1 or beyond the
// file, all-zero entries among the maps, an entry repeated right after itself. check names each
// damage; repair carries out the changes. Nothing here reads or writes a file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "suitefiles.h"

namespace cat::report {

// One entry or a run of entries taken out of 2..L.
struct Removal {
  int index = 0;        // the first entry of the run (a repeat: the entry that repeats the one before)
  int count = 1;        // entries in the run
  bool repeat = false;  // else all 32 bytes of each entry are zero
};

struct DamagePlan {
  size_t length = 0;      // bytes in the file
  bool tooShort = false;  // 1 to 31 bytes: not even the header entry is whole
  // The partial last record (0: none) and the bytes it holds; it is padded with zero bytes.
  int padRecord = 0;
  size_t padBytes = 0;
  suite::Bytes image;     // the file padded to whole records: what the entries read as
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
  int finalLast = 0;              // L after the removals

  bool empty() const { return !tooShort && padRecord == 0 && rebuiltLast == last && removals.empty(); }
  bool removed(int index) const;
};

DamagePlan planRepair(const suite::Bytes& bytes);

// "entries 2 to 5, 9 and 17 to 20" (at most a few runs, then how many more).
std::string entryRuns(const std::vector<std::pair<int, int>>& runs);

// The findings of check for the damages of the plan, each beginning with "FILE: ".
std::vector<std::string> damageFindings(const DamagePlan& p, const std::string& file);
// The changes of repair, one line each (with dryRun, what would change).
std::vector<std::string> repairLines(const DamagePlan& p, const std::string& file, bool dryRun);
// Why repair leaves a file of 1 to 31 bytes alone.
std::string tooShortReason(const DamagePlan& p);

}  // namespace cat::report
