// Crashes and failures injected at every file operation of a command: a process killed there, a
// power loss there (any subset of the unsynced writes lost), or the operation failing with a
// full disk, an I/O error, a read-only file or a refused access. After each, no map that was in
// the catalog is lost, the only residue is what an interrupted command may leave, and a failure
// that kept the command from being applied was reported.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <sstream>

#include "catalog/catmnt.h"
#include "io/coding.h"
#include "platform/stream_console.h"
#include "support/fault_host.h"
#include "hosts/mem_host.h"
#include "memproject.h"

namespace cat {
namespace {

using suite::Bytes;
using suite::MapSettings;
using test::Entry;
using test::Files;
using test::catalogOf;
using test::entriesOf;
using test::project;
using test::withoutResidue;

struct Scenario {
  const char* what;
  Files files;
  std::string input;
};

struct Outcome {
  std::map<std::string, Bytes> files;
  std::string out, err;
  int code = -2;
  bool crashed = false;
  size_t unsynced = 0;  // writes not yet synced at the crash
};

// Runs the scenario with the fault armed; a power loss then loses the writes marked in `lost`.
Outcome runWith(const Scenario& sc, uint64_t at, Fault fault, HostErr err, const std::vector<bool>& lost) {
  std::istringstream in(sc.input);
  std::ostringstream out, errs;
  StreamConsole console(in, out, errs);
  MemHost mem(console);
  for (const auto& [name, bytes] : sc.files.files) mem.file(name)->bytes = bytes;
  FaultHost host(mem);
  host.arm(at, fault, err);
  Outcome o;
  try {
    o.code = CATMNT(host);
  } catch (const Crash&) {
    o.crashed = true;
    o.unsynced = host.unsyncedWrites();
    if (fault == Fault::PowerLoss) host.loseWrites(lost);
  }
  console.flush();
  o.out = out.str();
  o.err = errs.str();
  for (const auto& [name, bytes] : sc.files.files) o.files[name] = mem.bytes(name);
  return o;
}

// The number of unsynced writes before each operation of the scenario: a kill at each one in
// turn, up to the first operation number that the session does not reach.
std::vector<size_t> unsyncedBeforeEach(const Scenario& sc) {
  std::vector<size_t> before;
  for (uint64_t k = 1;; ++k) {
    const Outcome o = runWith(sc, k, Fault::Kill, HostErr::None, {});
    if (!o.crashed) return before;
    before.push_back(o.unsynced);
  }
}

bool reported(const Outcome& o) {
  const std::string all = o.out + o.err;
  for (const char* sign : {"ERROR", "run-time error", "CAN NOT OPEN", "COULD NOT READ", "*Error*", "Use OPEN",
                           "DOES NOT EXIST", "NOT FOUND", "Use the Open", "in use by another"})
    if (all.find(sign) != std::string::npos) return true;
  return false;
}

struct Tally {
  uint64_t kills = 0, powerLosses = 0, failures = 0;
};

void checkScenario(const Scenario& sc, Tally& tally) {
  const Outcome ref = runWith(sc, 0, Fault::None, HostErr::None, {});
  ASSERT_EQ(ref.code, 0) << sc.what << "\n" << ref.out << ref.err;
  std::map<std::string, Bytes> initial(sc.files.files.begin(), sc.files.files.end());
  const auto before = entriesOf(initial[test::kProject]);
  const auto after = entriesOf(ref.files.at(test::kProject));
  const auto unsynced = unsyncedBeforeEach(sc);
  ASSERT_FALSE(unsynced.empty());

  auto judge = [&](const Outcome& o, const std::string& where, bool mustReport) {
    EXPECT_TRUE(o.crashed || o.code == 0 || o.code == 1) << where;
    const auto got = withoutResidue(entriesOf(o.files.at(test::kProject)), where);
    const bool applied = got == after;
    EXPECT_TRUE(applied || got == before) << where << ": the catalog is neither as before nor as after";
    if (mustReport && !applied) {
      EXPECT_TRUE(reported(o)) << where << ": a failure went unreported\n" << o.out << o.err;
    }
    // MASTER and the auxiliary file: as before or as after. A read of the auxiliary file's record
    // 1 that fails leaves it as it is (only a record that the file does not hold is written).
    EXPECT_TRUE(o.files.at("MASTER") == initial["MASTER"] || o.files.at("MASTER") == ref.files.at("MASTER")) << where;
    const Bytes& aux = o.files.at("PROJ.AX");
    EXPECT_TRUE(aux == initial["PROJ.AX"] || aux == ref.files.at("PROJ.AX")) << where;
  };

  std::mt19937 rng(12345);
  for (uint64_t k = 1; k <= unsynced.size(); ++k) {
    const std::string at = std::string(sc.what) + ", operation " + std::to_string(k);
    judge(runWith(sc, k, Fault::Kill, HostErr::None, {}), at + ", killed", false);
    ++tally.kills;
    // Every subset of the unsynced writes lost, or a sample of them when there are many.
    const size_t n = unsynced[k - 1];
    const uint64_t subsets = n <= 8 ? (uint64_t{1} << n) : 256;
    for (uint64_t m = 0; m < subsets; ++m) {
      std::vector<bool> lost(n);
      for (size_t i = 0; i < n; ++i) lost[i] = n <= 8 ? ((m >> i) & 1) != 0 : (rng() & 1) != 0;
      judge(runWith(sc, k, Fault::PowerLoss, HostErr::None, lost), at + ", power loss " + std::to_string(m), false);
      ++tally.powerLosses;
    }
    for (HostErr e : {HostErr::DiskFull, HostErr::Io, HostErr::ReadOnly, HostErr::Access}) {
      judge(runWith(sc, k, Fault::Fail, e, {}), at + ", failed " + std::to_string(static_cast<int>(e)), true);
      ++tally.failures;
    }
  }
}

TEST(Faults, EveryOperationOfEveryCommand) {
  const MapSettings roads{2, 0, 0, 40, 3};
  const MapSettings grid{7, 10, 20, 0, 4, 0x0102, 9};
  const Scenario scenarios[] = {
      {"start-up initializes an empty project file and MASTER", project({}, {}), "1\n"},
      {"start-up repairs the auxiliary file's record 1", project(catalogOf(3), {}, Bytes{}), "1\n"},
      {"start-up reads a whole auxiliary file", project(catalogOf(3), {}, Bytes(1024, 0xAA)), "1\n"},
      {"ADD of the first map into an empty file", project({}, {{"NEW", roads}}), "2 NEW\n1\n"},
      {"ADD of the 16th map, into record 2", project(catalogOf(15), {{"NEW", grid}}), "2 NEW\n1\n"},
      {"ADD that updates a map in place", project(catalogOf(3), {{"M01", grid}}), "2 M01\n1\n"},
      {"ADD over a slot that holds a map deleted from the end", project(catalogOf(17, 17), {{"NEW", roads}}),
       "2 NEW\n1\n"},
      {"DELETE of the first map of three records", project(catalogOf(40), {}), "5 M00\n1\n"},
      {"DELETE of a middle map of three records", project(catalogOf(40), {}), "5 M20\n1\n"},
      {"DELETE of the last map of three records", project(catalogOf(40), {}), "5 M39\n1\n"},
  };
  Tally tally;
  for (const Scenario& sc : scenarios) checkScenario(sc, tally);
  std::printf("crash and fault points: %llu kills, %llu power losses, %llu failed operations\n",
              static_cast<unsigned long long>(tally.kills), static_cast<unsigned long long>(tally.powerLosses),
              static_cast<unsigned long long>(tally.failures));
}

}  // namespace
}  // namespace cat
