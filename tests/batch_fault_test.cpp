// Crashes in sessions of many commands: a piped import into an empty file, into a catalog of 30
// (crossing record boundaries) and into one whose slots after the last map hold maps deleted
// from the end, and a script of ADDs and DELETEs typed one by one. At every file operation the
// session is killed, or the power fails with a sample of the unsynced writes lost. Each state
// left is one that repair turns into a clean catalog holding every map that had reached the
// disk, and no map that a synced DELETE had removed; a batch of ADDs leaves, with no repair, the
// catalog after one of its commands. catsuite's remove of many maps (one ordered pass) and add of
// many (lines held until synced) are crashed the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "catalog/catmnt.h"
#include "catalog_edit.h"
#include "catalog_repair.h"
#include "catalog_report.h"
#include "platform/system_host.h"
#include "memproject.h"
#include "platform/stream_console.h"
#include "support/fault_host.h"
#include "hosts/mem_host.h"
#include "session.h"

namespace cat::test {
namespace {

struct Batch {
  const char* what;
  Files files;
  std::string input;
  bool typed;  // each line waited for, as at a terminal: a sync before each
  bool addsOnly = false;  // every command adds a new map
};

// The project file left by a crash at operation `at` (none: the session's end), with the writes
// marked in `lost` lost; with allLost, every unsynced write is lost.
struct Left {
  bool crashed = false;
  size_t unsynced = 0;
  Bytes project;
};

Left runBatch(const Batch& b, uint64_t at, Fault fault, const std::vector<bool>& lost, bool allLost = false) {
  std::istringstream in(b.input);
  std::ostringstream out, err;
  StreamConsole console(in, out, err);
  console.setInputWaits(b.typed);
  MemHost mem(console);
  for (const auto& [name, bytes] : b.files.files) mem.file(name)->bytes = bytes;
  FaultHost host(mem);
  host.arm(at, fault);
  Left l;
  try {
    CATMNT(host);
  } catch (const Crash&) {
    l.crashed = true;
    l.unsynced = host.unsyncedWrites();
    if (fault == Fault::PowerLoss) host.loseWrites(allLost ? std::vector<bool>(l.unsynced, true) : lost, true);
  }
  l.project = mem.bytes(kProject);
  return l;
}

// The names of a clean catalog's maps, in order; fails the test where the catalog is not clean:
// whole records, 1 <= L <= the entries held, no empty entry in 2..L, no entry repeated.
std::vector<std::string> cleanNames(const Bytes& b, const std::string& where) {
  std::vector<std::string> names;
  if (b.empty()) return names;  // an empty file, which start-up initializes
  EXPECT_TRUE(b.size() % DIR_RECORD_BYTES == 0) << where << ": length " << b.size();
  if (b.size() < DIR_ENTRY_BYTES) return names;
  const int last = dir_header_last(b.data());
  EXPECT_TRUE(last >= 1 && dir_entry_pos(last + 1) <= b.size()) << where << ": L " << last;
  const auto entries = entriesOf(b);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    EXPECT_NE(e, Entry{}) << where << ": entry " << i + 2 << " is empty";
    if (i > 0) {
      EXPECT_NE(e, entries[i - 1]) << where << ": entry " << i + 2 << " repeats the one before";
    }
    names.emplace_back(reinterpret_cast<const char*>(e.data()), strnlen(reinterpret_cast<const char*>(e.data()), 16));
  }
  return names;
}

// Repairs the project file in a project folder of its own (the suite's files name it), as
// `catsuite repair` does.
Bytes repaired(const Bytes& project, const std::string& where) {
  TempDir d;
  d.write(kProject, project);
  suite::writeProject(d.path(), suite::ProjectSettings{});
  std::ostringstream out, err;
  const int code = repair::repair(d.path(), kProject, false, false, out, err);
  EXPECT_EQ(code, 0) << where << ": " << err.str();
  return d.bytes(kProject);
}

std::set<std::string> asSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

void checkBatch(const Batch& b, uint64_t& states) {
  const Bytes initial = b.files.files[4].second;
  const std::set<std::string> before = asSet(entriesOf(initial).empty() ? std::vector<std::string>{} : cleanNames(initial, "initial"));
  const Left end = runBatch(b, 0, Fault::None, {});
  ASSERT_FALSE(end.crashed);
  const std::set<std::string> after = asSet(cleanNames(end.project, std::string(b.what) + ", uninterrupted"));
  std::set<std::string> known = before;  // every map the catalog held or the session adds
  for (const auto& [name, bytes] : b.files.files)
    if (name[0] == 'A') known.insert(name);

  // After a batch of ADDs the catalog is the one after some command: an empty file (which
  // start-up initializes), or whole records under a header that counts at least itself (L >= 1,
  // as every header written does), and what catmnt reads of it (L, and entries 2 to L, those
  // beyond the file's end as zeros) is the initial catalog's maps followed by the first of those
  // the batch adds, in order.
  const auto initialMaps = entriesOf(initial);
  const auto finalMaps = entriesOf(end.project);
  auto afterSomeCommand = [&](const Bytes& b) {
    if (b.empty()) return initialMaps.empty();
    if (b.size() % DIR_RECORD_BYTES != 0 || dir_header_last(b.data()) < 1) return false;
    const auto got = entriesOf(b);
    return got.size() >= initialMaps.size() && got.size() <= finalMaps.size() &&
           std::equal(got.begin(), got.end(), finalMaps.begin());
  };

  std::mt19937 rng(2024);
  for (uint64_t k = 1;; ++k) {
    const std::string at = std::string(b.what) + ", operation " + std::to_string(k);
    const Left killed = runBatch(b, k, Fault::Kill, {});
    if (!killed.crashed) break;
    // What had reached the disk at this point: the state with every unsynced write lost.
    const Left durable = runBatch(b, k, Fault::PowerLoss, {}, true);
    const std::set<std::string> synced = asSet(cleanNames(repaired(durable.project, at + ", synced"), at + ", synced"));
    // No map that was in the catalog and that the session keeps is missing from the disk.
    for (const std::string& m : before)
      if (after.count(m)) {
        EXPECT_TRUE(synced.count(m)) << at << ": the disk lost " << m;
      }
    std::vector<Left> left{killed, durable};
    const size_t n = durable.unsynced;
    const int samples = n == 0 ? 0 : n <= 3 ? (1 << n) : 12;
    for (int m = 0; m < samples; ++m) {
      std::vector<bool> lost(n);
      for (size_t i = 0; i < n; ++i) lost[i] = n <= 3 ? ((m >> i) & 1) != 0 : (rng() & 1) != 0;
      left.push_back(runBatch(b, k, Fault::PowerLoss, lost));
    }
    for (size_t s = 0; s < left.size(); ++s) {
      const std::string where = at + ", state " + std::to_string(s);
      if (b.addsOnly) {
        EXPECT_TRUE(afterSomeCommand(left[s].project)) << where << ": not the catalog after any command of the batch";
      }
      const auto names = cleanNames(repaired(left[s].project, where), where + ", repaired");
      const std::set<std::string> got = asSet(names);
      EXPECT_EQ(got.size(), names.size()) << where << ": a map twice";
      // Every map on the disk is still there, but one the session goes on to delete.
      for (const std::string& m : synced) {
        if (after.count(m)) {
          EXPECT_TRUE(got.count(m)) << where << ": lost synced map " << m;
        }
      }
      for (const std::string& m : got) EXPECT_TRUE(known.count(m)) << where << ": unknown map " << m;
      // A map whose DELETE had reached the disk stays deleted.
      for (const std::string& m : before)
        if (!after.count(m) && !synced.count(m)) {
          EXPECT_FALSE(got.count(m)) << where << ": deleted map " << m << " came back";
        }
      ++states;
    }
  }
}

std::vector<std::pair<std::string, MapSettings>> newMaps(int n, const char* prefix) {
  std::vector<std::pair<std::string, MapSettings>> m;
  for (int i = 0; i < n; ++i) m.emplace_back(prefix + std::to_string(1000 + i), MapSettings{2, 0, 0, static_cast<int16_t>(i), 3});
  return m;
}

std::string adds(int n, const char* prefix) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "2 " + std::string(prefix) + std::to_string(1000 + i) + "\n";
  return s;
}

TEST(BatchFaults, ImportsAndMixedScriptsRepairToEverySyncedMap) {
  const Batch batches[] = {
      {"piped import of 40 maps into an empty file", project({}, newMaps(40, "A")), adds(40, "A") + "1\n", false, true},
      {"piped import of 40 maps into a catalog of 30", project(catalogOf(30), newMaps(40, "A")), adds(40, "A") + "1\n",
       false, true},
      {"piped import of 40 maps over 6 maps deleted from the end", project(catalogOf(20, 15), newMaps(40, "A")),
       adds(40, "A") + "1\n", false, true},
      {"typed ADDs and DELETEs", project(catalogOf(30), newMaps(6, "A")),
       "2 A1000\n5 M03\n2 A1001\n5 M29\n2 A1002\n5 M15\n2 A1003\n2 A1004\n5 A1001\n2 A1005\n1\n", true},
      {"piped ADDs and DELETEs", project(catalogOf(30), newMaps(6, "A")),
       "2 A1000\n5 M03\n2 A1001\n5 M29\n2 A1002\n5 M15\n2 A1003\n2 A1004\n5 A1001\n2 A1005\n1\n", false},
  };
  uint64_t states = 0;
  for (const Batch& b : batches) checkBatch(b, states);
  std::printf("batch crash states repaired and checked: %llu\n", static_cast<unsigned long long>(states));
}

// catsuite remove on the real disk, through the fault host, crashed at operation `at` (0: none).
struct Removing {
  const char* what;
  int maps;                        // M00, M01, ... in entries 2 to maps + 1
  std::set<int> missing;           // the maps whose file is not there
  std::vector<std::string> names;  // remove NAME...; none: remove --missing
};

struct Edited {
  bool crashed = false;
  size_t unsynced = 0;  // writes not synced at the crash
  Bytes project;
  std::string out;
};

Edited runRemove(const Removing& r, uint64_t at, Fault fault, const std::vector<bool>& lost, bool allLost = false) {
  TempDir d;
  suite::writeProject(d.path(), suite::ProjectSettings{});
  d.write(kProject, catalogOf(r.maps));
  char name[16];
  for (int i = 0; i < r.maps; ++i) {
    std::snprintf(name, sizeof name, "M%02d", i);
    if (!r.missing.count(i)) d.write(name, suite::mapFile({2, 0, 0, static_cast<int16_t>(i), 3}));
  }
  std::istringstream none;
  std::ostringstream messages, err, out, e;
  StreamConsole console(none, messages, err);
  SystemHost disk(d.path(), {}, console);
  FaultHost host(disk);
  host.arm(at, fault);
  edit::Request q{kProject, r.names, r.names.empty()};
  Edited ed;
  try {
    edit::removeMaps(host, d.path(), q, out, e);
  } catch (const Crash&) {
    ed.crashed = true;
    ed.unsynced = host.unsyncedWrites();
    if (fault == Fault::PowerLoss)
      host.loseWrites(allLost ? std::vector<bool>(host.unsyncedWrites(), true) : lost, true);
  }
  ed.project = d.bytes(kProject);
  ed.out = out.str();
  return ed;
}

std::vector<std::string> namesOf(const std::vector<Entry>& entries) {
  std::vector<std::string> n;
  for (const Entry& e : entries) n.emplace_back(reinterpret_cast<const char*>(e.data()), strnlen(reinterpret_cast<const char*>(e.data()), 16));
  return n;
}

// catsuite's findings on a project file, in a project folder of its own.
std::vector<std::string> findings(const Bytes& project) {
  TempDir d;
  d.write(kProject, project);
  suite::writeProject(d.path(), suite::ProjectSettings{});
  return report::check(d.path(), kProject);
}

// The pass writes the new catalog record by record, each synced before the next, and the header
// last. Killed, or with the power lost (every subset of the writes not synced yet), at every file
// operation, it leaves what catmnt reads as the old catalog, the new one, or the new entries up to
// the end of a record and the old ones after it under the old header; no map it keeps is lost, no
// entry appears that was not there; check names the copies and repair takes them away, leaving
// every map that was there in its order; and no line came out before the program's end.
TEST(BatchFaults, RemovalsInOnePassRepairToEveryMapInOrder) {
  const Removing cases[] = {
      {"remove --missing of 10 of 70", 70, {0, 5, 6, 7, 20, 33, 34, 50, 60, 69}, {}},
      {"remove of names in any order", 70, {}, {"M40", "M03", "M41", "M03", "M69", "M10", "m11", "M04", "M05"}},
      {"remove of the first and the last of 40", 40, {0, 39}, {}},
  };
  uint64_t states = 0;
  for (const Removing& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes original = catalogOf(c.maps);
    const Edited end = runRemove(c, 0, Fault::None, {});
    ASSERT_FALSE(end.crashed);
    ASSERT_FALSE(end.out.empty());
    const auto oldEntries = entriesOf(original), newEntries = entriesOf(end.project);
    ASSERT_LT(newEntries.size(), oldEntries.size());
    const auto oldNames = namesOf(oldEntries), newNames = namesOf(newEntries);
    // The new entries up to each record's end, then the old ones: the states a cut-short pass may
    // leave under the old header (the new image's slots past its last index included).
    std::vector<std::vector<Entry>> cut{oldEntries};
    const int last = dir_header_last(original.data());
    for (int end16 = DIR_ENTRIES_PER_RECORD; end16 - DIR_ENTRIES_PER_RECORD < last; end16 += DIR_ENTRIES_PER_RECORD) {
      std::vector<Entry> v;
      for (int e = 2; e <= last; ++e) {
        const Bytes& from = e <= end16 ? end.project : original;
        Entry x{};
        std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(dir_entry_pos(e)), DIR_ENTRY_BYTES, x.begin());
        v.push_back(x);
      }
      cut.push_back(v);
    }
    for (uint64_t k = 1;; ++k) {
      const std::string at = "operation " + std::to_string(k);
      const Edited killed = runRemove(c, k, Fault::Kill, {});
      if (!killed.crashed) break;
      std::vector<Edited> left{killed};
      // Every subset of the writes not synced at this point lost (there are few: each record is
      // synced before the next is written).
      ASSERT_LE(killed.unsynced, 4u) << at;
      for (size_t m = 0; m < (size_t{1} << killed.unsynced); ++m) {
        std::vector<bool> lost(killed.unsynced);
        for (size_t i = 0; i < lost.size(); ++i) lost[i] = ((m >> i) & 1) != 0;
        left.push_back(runRemove(c, k, Fault::PowerLoss, lost));
      }
      for (size_t s = 0; s < left.size(); ++s) {
        const std::string where = at + ", state " + std::to_string(s);
        const Edited& l = left[s];
        EXPECT_TRUE(l.out.empty()) << where << ": a line before the program's end: " << l.out;
        const auto got = entriesOf(l.project);
        const bool done = got == newEntries && dir_header_last(l.project.data()) == dir_header_last(end.project.data());
        EXPECT_TRUE(done || std::find(cut.begin(), cut.end(), got) != cut.end()) << where << ": not a state of the pass";
        const auto gotNames = namesOf(got);
        for (const std::string& n : newNames)
          EXPECT_NE(std::find(gotNames.begin(), gotNames.end(), n), gotNames.end()) << where << ": lost " << n;
        if (!done && got != oldEntries) {
          const auto lines = findings(l.project);
          EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& f) {
            return f.find(" repeat") != std::string::npos && f.find("'catsuite repair PROJ.DT' mends it") != std::string::npos;
          })) << where << ": check does not name the copies:\n" << [&lines]() { std::string a; for (auto& x : lines) a += x + "\n"; return a; }();
        }
        // Repaired: every map that was there, once, in the old order.
        const auto mended = cleanNames(repaired(l.project, where), where + ", repaired");
        for (const std::string& n : gotNames)
          EXPECT_NE(std::find(mended.begin(), mended.end(), n), mended.end()) << where << ": repair lost " << n;
        size_t i = 0;
        for (const std::string& n : mended) {
          while (i < oldNames.size() && oldNames[i] != n) ++i;
          EXPECT_LT(i, oldNames.size()) << where << ": " << n << " out of its order after repair";
        }
        ++states;
      }
    }
  }
  std::printf("states of cut-short removal passes checked: %llu\n", static_cast<unsigned long long>(states));
}

// catsuite add --all of more maps than one piece of output holds, crashed at operation `at`.
Edited runAddAll(int maps, uint64_t at, Fault fault) {
  TempDir d;
  suite::writeProject(d.path(), suite::ProjectSettings{});
  char name[16];
  for (int i = 0; i < maps; ++i) {
    std::snprintf(name, sizeof name, "N%07d", i);
    d.write(name, suite::mapFile({2, 0, 0, 4, 3}));
  }
  std::istringstream none;
  std::ostringstream messages, err, out, e;
  StreamConsole console(none, messages, err);
  SystemHost disk(d.path(), {}, console);
  FaultHost host(disk);
  host.arm(at, fault);
  Edited ed;
  try {
    edit::addMaps(host, d.path(), {kProject, {}, true}, out, e);
  } catch (const Crash&) {
    ed.crashed = true;
    if (fault == Fault::PowerLoss) host.loseWrites(std::vector<bool>(host.unsyncedWrites(), true), true);
  }
  ed.project = d.bytes(kProject);
  ed.out = out.str();
  return ed;
}

// add's lines leave in pieces, each once the writes it reports are synced: wherever the session
// is killed, or the power lost with every write not synced yet, each map that a line said was
// added is in the catalog; the first piece leaves before the end, the rest at the end.
TEST(BatchFaults, AddLinesLeaveOnlyOnceSynced) {
  constexpr int kMaps = 1300;  // lines of about 58 bytes: more than a piece of 64 KiB
  const Edited whole = runAddAll(kMaps, 0, Fault::None);
  ASSERT_FALSE(whole.crashed);
  ASSERT_GT(whole.out.size(), size_t{1} << 16);
  // The first operation after which a kill leaves a line out, found by halving.
  uint64_t lo = 1, hi = 8 * kMaps;
  while (lo < hi) {
    const uint64_t mid = (lo + hi) / 2;
    const Edited e = runAddAll(kMaps, mid, Fault::Kill);
    if (e.crashed && e.out.empty()) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const Edited firstOut = runAddAll(kMaps, lo, Fault::Kill);
  ASSERT_TRUE(firstOut.crashed);
  EXPECT_LT(firstOut.out.size(), whole.out.size());
  for (uint64_t k : {lo - 2, lo - 1, lo, lo + 1, lo + 2, lo + 100}) {
    for (Fault f : {Fault::Kill, Fault::PowerLoss}) {
      const Edited e = runAddAll(kMaps, k, f);
      const auto names = namesOf(entriesOf(e.project));
      const std::set<std::string> there(names.begin(), names.end());
      std::istringstream lines(e.out);
      int said = 0;
      for (std::string line; std::getline(lines, line);) {
        ASSERT_NE(line.find(": added as entry"), std::string::npos) << line;
        EXPECT_TRUE(there.count(line.substr(0, line.find(':')))) << "operation " << k << ": " << line;
        ++said;
      }
      if (k >= lo) {
        EXPECT_GT(said, 0) << "operation " << k;
      }
    }
  }
}

}  // namespace
}  // namespace cat::test
