// catsuite add and remove against the menu's own ADD and DELETE: the same project file bytes and
// the same writes and syncs in the same order, for a table of cases; and what they say, their
// exit statuses and the files they leave alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <system_error>
#include <sstream>

#include "catalog/catmnt.h"
#include "catalog_edit.h"
#include "catalog_report.h"
#include "files/format.h"
#include "platform/stream_console.h"
#include "platform/dosname.h"
#include "platform/system_host.h"
#include "scan.h"
#include "session.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace cat::test {
namespace {

using suite::EntrySettings;
using suite::MapSettings;

// Records what is written to the project file: writes, truncations and syncs, in order.
class RecordingHost final : public Host {
 public:
  explicit RecordingHost(Host& inner) : inner_(inner) {}
  std::vector<std::string> ops;

  std::string resolve(const std::string& dosName) override { return inner_.resolve(dosName); }
  bool isFile(const std::string& path) override { return inner_.isFile(path); }
  std::unique_ptr<HostFile> open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                 HostErr& err) override {
    auto f = inner_.open(path, mode, create, exclusive, err);
    if (!f || !sameIgnoringCase(path.substr(path.find_last_of('/') + 1), "PROJ.DT")) return f;
    return std::make_unique<File>(std::move(f), ops);
  }
  HostErr remove(const std::string& path) override { return inner_.remove(path); }
  bool syncFolder(const std::string& path) override { return inner_.syncFolder(path); }
  std::unique_ptr<HostLock> lock(const std::string& path, HostErr& err) override { return inner_.lock(path, err); }
  ConsoleIo& console() override { return inner_.console(); }
  const std::vector<std::string>& args() const override { return inner_.args(); }
  uint32_t uniqueSeed() const override { return inner_.uniqueSeed(); }

 private:
  class File final : public HostFile {
   public:
    File(std::unique_ptr<HostFile> f, std::vector<std::string>& ops) : f_(std::move(f)), ops_(ops) {}
    int64_t read(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) override { return f_->read(offset, buf, n, err); }
    bool write(uint64_t offset, const uint8_t* buf, size_t n, HostErr& err) override {
      ops_.push_back("write " + std::to_string(offset) + " " + std::to_string(n));
      return f_->write(offset, buf, n, err);
    }
    bool truncate(uint64_t length, HostErr& err) override {
      ops_.push_back("truncate " + std::to_string(length));
      return f_->truncate(length, err);
    }
    bool sync(HostErr& err) override {
      ops_.push_back("sync");
      return f_->sync(err);
    }

   private:
    std::unique_ptr<HostFile> f_;
    std::vector<std::string>& ops_;
  };
  Host& inner_;
};

using Prepare = std::function<void(const TempDir&)>;

// A project as the suite's OPEN leaves it (an empty project file), then the catalog and the
// map files of the case.
void project(const TempDir& d, const std::vector<EntrySettings>& catalog = {}, bool empty = true) {
  suite::writeProject(d.path(), suite::ProjectSettings{});
  if (!empty) d.write("PROJ.DT", suite::directoryFile(catalog));
}
void maps(const TempDir& d, const std::vector<std::pair<std::string, MapSettings>>& files) {
  for (const auto& [n, m] : files) d.write(n, suite::mapFile(m));
}

struct Ran {
  suite::Bytes file;
  std::vector<std::string> ops;
  int code = -1;
  std::string out, err;
};

// A piped catmnt session of one "2 NAME" or "5 NAME" line a name.
Ran viaMenu(const Prepare& setup, char command, const std::vector<std::string>& names) {
  TempDir d;
  setup(d);
  std::string input;
  for (const std::string& n : names) input += std::string(1, command) + " " + n + "\n";
  std::istringstream in(input);
  std::ostringstream out, err;
  StreamConsole console(in, out, err);
  SystemHost host(d.path(), {}, console);
  RecordingHost rec(host);
  Ran r;
  r.code = CATMNT(rec);
  console.flush();
  r.file = d.bytes("PROJ.DT");
  r.ops = rec.ops;
  r.out = out.str();
  return r;
}

Ran viaCatsuite(const Prepare& setup, bool add, const std::vector<std::string>& names, bool every = false,
                bool dryRun = false, const std::function<void(const TempDir&)>& after = {}) {
  TempDir d;
  setup(d);
  std::istringstream none;
  std::ostringstream messages, err;
  StreamConsole console(none, messages, err);
  SystemHost host(d.path(), {}, console);
  RecordingHost rec(host);
  edit::Request q{"PROJ.DT", names, every, dryRun};
  std::ostringstream out, e;
  Ran r;
  r.code = add ? edit::addMaps(rec, d.path(), q, out, e) : edit::removeMaps(rec, d.path(), q, out, e);
  if (d.has("PROJ.DT")) r.file = d.bytes("PROJ.DT");
  r.ops = rec.ops;
  r.out = out.str();
  r.err = e.str();
  if (after) after(d);
  return r;
}

std::vector<EntrySettings> numbered(int n) {
  std::vector<EntrySettings> e;
  for (int i = 0; i < n; ++i) e.push_back({"M" + std::to_string(1000 + i), MapSettings{static_cast<int16_t>(1 + i % 18), 0, 0, 4, 2}});
  return e;
}

struct EditCase {
  const char* label;
  Prepare setup;
  std::vector<std::string> names;
  int code;
};

const MapSettings kRoads{2, 0, 0, 40, 3};
const MapSettings kGrid{7, 12, 30, 0, 4, 0x0102, 9};

TEST(ArchiveEdit, AddWritesWhatTheMenuWrites) {
  const std::vector<EditCase> cases = {
      {"new maps into an empty project file",
       [](const TempDir& d) {
         project(d);
         maps(d, {{"ROADS", kRoads}, {"LAKES.HD", kGrid}, {"T5", {5, 3, 4, 7, 2, 0x0304, 11}}});
       },
       {"ROADS", "LAKES", "t5"},
       0},
      {"an existing name, also by its first 8 characters",
       [](const TempDir& d) {
         project(d, {{"ROADS", kRoads}, {"ROADSIDE1", kRoads}}, false);
         maps(d, {{"ROADS", kRoads}, {"ROADSIDE2", kRoads}, {"LAKES", kGrid}});
       },
       {"ROADS", "ROADSIDE2", "LAKES"},
       1},
      {"illegal types and a header cut short",
       [](const TempDir& d) {
         project(d);
         maps(d, {{"BAD", {19}}, {"ZERO", {0, 0, 0, 3, 1}}, {"NEG", {-4}}, {"SHORT", {2, 0, 0, 1, 1, 0, 0, 1}},
                  {"OK13", {13}}});
       },
       {"BAD", "ZERO", "NEG", "SHORT", "OK13"},
       1},
      {"missing files",
       [](const TempDir& d) {
         project(d, {{"OLD", kRoads}}, false);
         maps(d, {{"HERE", kRoads}});
       },
       {"NONE", "HERE", "NONE.HD"},
       1},
      {"lower-case files",
       [](const TempDir& d) {
         project(d);
         maps(d, {{"roads", kRoads}, {"lakes.hd", kGrid}, {"Mixed.Hd", {3, 0, 0, 2, 2}}});
       },
       {"roads", "LAKES", "mixed"},
       0},
      {"8.3 names",
       [](const TempDir& d) {
         project(d);
         maps(d, {{"ROADSIDE", kRoads}, {"LONGNAME.HD", kGrid}, {"ABCDEFGH.X", {4}}});
       },
       {"ROADSIDE12", "LONGNAMEXYZ", "ABCDEFGHIJ.X"},
       0},
      {"the 16th map into record 2",
       [](const TempDir& d) {
         project(d, numbered(14), false);
         maps(d, {{"P15", kRoads}, {"P16", kGrid}, {"P17", kRoads}});
       },
       {"P15", "P16", "P17"},
       0},
      {"a full directory",
       [](const TempDir& d) {
         project(d, numbered(32765), false);
         maps(d, {{"LAST", kRoads}, {"OVER", kRoads}});
       },
       {"LAST", "OVER"},
       1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Ran menu = viaMenu(c.setup, '2', c.names);
    const Ran tool = viaCatsuite(c.setup, true, c.names);
    EXPECT_EQ(menu.code, 0);
    EXPECT_EQ(tool.code, c.code) << tool.out << tool.err;
    EXPECT_EQ(str(tool.file), str(menu.file));
    EXPECT_EQ(tool.ops, menu.ops);
    EXPECT_FALSE(tool.ops.empty());
  }
}

TEST(ArchiveEdit, RemoveWritesWhatTheMenuWrites) {
  const auto five = [](const TempDir& d) {
    project(d, {{"A", kRoads}, {"B", kGrid}, {"C", kRoads}, {"D", kRoads}, {"E", {13}}}, false);
  };
  const std::vector<EditCase> cases = {
      {"from the middle, the end and the start", five, {"B", "E", "A"}, 0},
      {"names not in the catalog", five, {"Z", "C", "CC"}, 1},
      {"by the first 8 characters", [](const TempDir& d) { project(d, {{"ROADSIDE2", kRoads}, {"X", kRoads}}, false); },
       {"ROADSIDE1", "x"}, 0},
      {"an empty project file", [](const TempDir& d) { project(d); }, {"A"}, 1},
      {"across records", [](const TempDir& d) { project(d, numbered(40), false); }, {"M1003", "M1039", "M1020"}, 0},
  };
  // The file is the menu's byte for byte; the writes are not the menu's one DELETE after another
  // but one pass over the same records: each record that the DELETEs write, once, in order, each
  // synced before the next is written, then the header record (a record written twice in a row
  // needs no sync between). This is the one place where catsuite's writes are not the menu's.
  auto onePass = [](const std::vector<std::string>& menuOps) {
    std::set<std::string> records;
    for (const std::string& op : menuOps)
      if (op.rfind("write ", 0) == 0) records.insert(op);
    std::vector<std::string> ops;
    std::string unsynced;
    auto write = [&](const std::string& w) {
      if (!unsynced.empty() && unsynced != w) ops.push_back("sync");
      ops.push_back(w);
      unsynced = w;
    };
    std::vector<std::string> inOrder(records.begin(), records.end());
    std::sort(inOrder.begin(), inOrder.end(), [](const std::string& a, const std::string& b) {
      return std::stoul(a.substr(6)) < std::stoul(b.substr(6));
    });
    for (const std::string& w : inOrder) write(w);
    if (!inOrder.empty()) write("write 0 512");
    if (!inOrder.empty()) ops.push_back("sync");  // the program's end
    return ops;
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Ran menu = viaMenu(c.setup, '5', c.names);
    const Ran tool = viaCatsuite(c.setup, false, c.names);
    EXPECT_EQ(tool.code, c.code) << tool.out << tool.err;
    EXPECT_EQ(str(tool.file), str(menu.file));
    const bool removes = tool.out.find(": removed") != std::string::npos;
    EXPECT_EQ(tool.ops, removes ? onePass(menu.ops) : menu.ops);  // without removals: the start-up's writes alone
  }
}

TEST(ArchiveEdit, SaysWhatBecameOfEachName) {
  const auto setup = [](const TempDir& d) {
    project(d, {{"ROADSIDE1", kRoads}}, false);
    maps(d, {{"lakes.hd", kGrid}, {"BAD", {19}}, {"SHORT", {2, 0, 0, 0, 0, 0, 0, 1}}});
  };
  const Ran r = viaCatsuite(setup, true, {"lakes", "ROADSIDE2", "BAD", "SHORT", "NONE", "ABCDEFGHIJKLM", "A,B"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "LAKES: added as entry 3, type 7, from file lakes.hd\n"
            "ROADSIDE2: refused: the catalog already holds ROADSIDE1 (entry 2), the same in its first 8 characters\n"
            "BAD: refused: file BAD gives map type 19; only types 1 to 18 can be added\n"
            "SHORT: refused: file SHORT holds no whole map header (two records of 256 bytes)\n"
            "NONE: not found: no map file NONE or NONE.HD\n"
            "ABCDEFGHIJKLM: refused: longer than the 12 characters of a typed word\n"
            "A,B: refused: a typed word ends at ','\n");
  const Ran gone = viaCatsuite(setup, false, {"roadside9", "LAKES"});
  EXPECT_EQ(gone.code, 1);
  EXPECT_EQ(gone.out,
            "ROADSIDE9: removed (entry 2, ROADSIDE1, the same in its first 8 characters)\n"
            "LAKES: not found in the catalog\n");
}

// A dry run says what a real run says, and leaves every byte as it was.
TEST(ArchiveEdit, DryRunChangesNothing) {
  const auto setup = [](const TempDir& d) {
    project(d, numbered(15), false);
    maps(d, {{"ROADS", kRoads}, {"BAD", {0}}, {"M1003", kRoads}});
  };
  for (bool add : {true, false}) {
    const std::vector<std::string> names = add ? std::vector<std::string>{"ROADS", "ROADS", "BAD"}
                                               : std::vector<std::string>{"M1003", "M1003", "M1014"};
    const Ran real = viaCatsuite(setup, add, names);
    const Ran dry = viaCatsuite(setup, add, names, false, true);
    TempDir d;
    setup(d);
    EXPECT_EQ(str(dry.file), str(d.bytes("PROJ.DT")));
    EXPECT_TRUE(dry.ops.empty());
    EXPECT_EQ(dry.code, real.code);
    std::string expected = real.out;
    for (const char* verb : {"added", "removed"}) {
      for (size_t at = 0; (at = expected.find(std::string(": ") + verb, at)) != std::string::npos;)
        expected.replace(at, 2 + std::string(verb).size(), std::string(": would be ") + verb);
    }
    EXPECT_EQ(dry.out, expected);
  }
}

// --all: the map files of the folder in sorted order, none of the project's own files, nothing
// that is no map, nothing the catalog reaches; byte for byte the menu's ADD of the same names.
TEST(ArchiveEdit, AddAllTakesEveryMapFileNotReached) {
  const auto setup = [](const TempDir& d) {
    suite::ProjectSettings spec;
    spec.master = "MASTER.DT";
    suite::writeProject(d.path(), spec);
    // A MASTER directory whose header bytes read as a map of type 5.
    d.write("MASTER.DT", suite::directoryFile({{"A", {1}}, {"B", {1}}, {"C", {7, 2, 5}}}));
    d.write("PROJ.DT", suite::directoryFile({{"OLD", kRoads}, {"GONE", kRoads}}));
    maps(d, {{"OLD", kRoads}, {"OLD.HD", kRoads}, {"ROADS", kRoads}, {"ROADS.HD", kRoads}, {"lakes.hd", kGrid},
             {"BAD", {19}}, {"A-B", kRoads}, {"ROADSIDE1", kRoads}, {"ROADSIDE2", kRoads}, {"TOOLONGNAME12", kRoads}});
    d.write("notes.txt", std::string("not a map"));
  };
  const Ran all = viaCatsuite(setup, true, {}, true);
  EXPECT_EQ(all.code, 1);
  // The files that no typed name reaches are said so, with what catmnt makes of their names.
  const std::string unreachable =
      "TOOLONGNAME12: not added: no typed name reaches it: longer than the 12 characters of a typed name; catmnt opens "
      "no file for its name; the file must be renamed to be added\n";
  const std::string dash =
      "A-B: not added: no typed name reaches it: each character other than a digit, a letter, a full stop or a "
      "backslash becomes a blank; for its name catmnt opens 'A B'; the file must be renamed to be added\n";
  EXPECT_EQ(all.out,
            dash +
            "LAKES: added as entry 4, type 7, from file lakes.hd\n"
            "ROADS: added as entry 5, type 2, from file ROADS\n"
            "ROADSIDE1: added as entry 6, type 2, from file ROADSIDE1\n"
            "ROADSIDE2: refused: the catalog already holds ROADSIDE1 (entry 6), the same in its first 8 characters\n" +
            unreachable);
  const Ran menu = viaMenu(setup, '2', {"LAKES", "ROADS", "ROADSIDE1", "ROADSIDE2"});
  EXPECT_EQ(str(all.file), str(menu.file));
  EXPECT_EQ(all.ops, menu.ops);

  // A second run finds nothing new but the file that the catalog cannot hold; without it, nothing.
  const suite::Bytes first = all.file;
  const auto again = [&setup, &first](const TempDir& d) {
    setup(d);
    d.write("PROJ.DT", first);
  };
  const Ran second = viaCatsuite(again, true, {}, true);
  EXPECT_EQ(second.out,
            dash + "ROADSIDE2: refused: the catalog already holds ROADSIDE1 (entry 6), the same in its first 8 characters\n" +
                unreachable);
  EXPECT_EQ(second.code, 1);
  EXPECT_TRUE(second.ops.empty());
  const Ran third = viaCatsuite(
      [&again](const TempDir& d) {
        again(d);
        for (const char* f : {"ROADSIDE2", "A-B", "TOOLONGNAME12"}) std::filesystem::remove(d.at(f));
      },
      true, {}, true);
  EXPECT_EQ(third.out, "PROJ.DT: every map file is catalogued\n");
  EXPECT_EQ(third.code, 0);
}

// --missing removes by index: ROADSIDE2's missing file does not take ROADSIDE1 with it.
TEST(ArchiveEdit, RemoveMissingGoesByIndex) {
  const auto setup = [](const TempDir& d) {
    project(d, {{"ROADSIDE1", kRoads}, {"ROADSIDE2", kRoads}, {"LAKES", kGrid}, {"GONE", kRoads}, {"lower", kRoads}},
            false);
    maps(d, {{"ROADSIDE1", kRoads}, {"LAKES.HD", kGrid}, {"LOWER", kRoads}});
  };
  std::vector<std::string> findings;
  const Ran r = viaCatsuite(setup, false, {}, true, false,
                            [&findings](const TempDir& d) { findings = report::check(d.path(), "PROJ.DT"); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "ROADSIDE2: removed (entry 3): no map file ROADSIDE2 or ROADSIDE2.HD\n"
            "GONE: removed (entry 5): no map file GONE or GONE.HD\n");
  const auto d = report::readDirectory(r.file);
  ASSERT_EQ(d.last, 4);
  EXPECT_EQ(d.maps[0].name, "ROADSIDE1");
  EXPECT_EQ(d.maps[1].name, "LAKES");
  EXPECT_EQ(d.maps[2].name, "lower");
  // Only what --missing leaves to other commands: a name that no typed word reaches.
  EXPECT_EQ(findings, std::vector<std::string>{"PROJ.DT: entry 4 lower: cannot be reached by name (typed, its characters "
                                               "become the word 'LOWER'); 'catsuite remove PROJ.DT --entry 4' removes it"});
  // DELETE's move loop, by index: entry 5 goes (6 moves down), then entry 3 (4 and 5 move down);
  // the entries beyond L keep what the moves left there.
  auto expected = suite::directoryFile({{"ROADSIDE1", kRoads}, {"LAKES", kGrid}, {"lower", kRoads}, {"lower", kRoads},
                                        {"lower", kRoads}});
  dir_set_header_last(expected.data(), 4);
  EXPECT_EQ(str(r.file), str(expected));
}

TEST(ArchiveEdit, ErrorsChangeNothing) {
  struct ErrorCase {
    const char* label;
    Prepare setup;
    std::vector<std::string> names;
    bool every;
  };
  const std::vector<ErrorCase> cases = {
      {"no project file", [](const TempDir& d) { maps(d, {{"ROADS", kRoads}}); }, {"ROADS"}, false},
      {"a project file cut short",
       [](const TempDir& d) {
         auto b = suite::directoryFile(numbered(3));
         b.resize(300);
         d.write("PROJ.DT", b);
         maps(d, {{"ROADS", kRoads}});
       },
       {"ROADS"}, false},
      {"the last entry index beyond the file",
       [](const TempDir& d) {
         auto b = suite::directoryFile(numbered(3));
         dir_set_header_last(b.data(), 40);
         d.write("PROJ.DT", b);
       },
       {"M1000"}, false},
      {"a residue of an interrupted command",
       [](const TempDir& d) {
         auto b = suite::directoryFile(numbered(3));
         dir_set_header_last(b.data(), 5);  // entry 5 counted, all zero
         d.write("PROJ.DT", b);
         maps(d, {{"ROADS", kRoads}});
       },
       {"ROADS"}, false},
      {"names and --all together", [](const TempDir& d) { project(d); }, {"ROADS"}, true},
      {"neither names nor --all", [](const TempDir& d) { project(d); }, {}, false},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.label);
    for (bool add : {true, false}) {
      TempDir before;
      c.setup(before);
      const Ran r = viaCatsuite(c.setup, add, c.names, c.every);
      EXPECT_EQ(r.code, 2);
      EXPECT_TRUE(r.out.empty()) << r.out;
      EXPECT_FALSE(r.err.empty());
      EXPECT_TRUE(r.ops.empty());
      if (before.has("PROJ.DT")) {
        EXPECT_EQ(str(r.file), str(before.bytes("PROJ.DT")));
      }
    }
  }
}

TEST(ArchiveEdit, ProjectInUseIsRefused) {
  TempDir d;
  project(d, {{"A", kRoads}}, false);
  maps(d, {{"ROADS", kRoads}});
  std::istringstream none;
  std::ostringstream sink;
  StreamConsole console(none, sink, sink);
  SystemHost host(d.path(), {}, console);
  HostErr e = HostErr::None;
  auto held = host.lock(host.resolve("PROJ.DT"), e);
  ASSERT_TRUE(held);
  const auto before = d.bytes("PROJ.DT");
  std::ostringstream out, err;
  EXPECT_EQ(edit::addMaps(d.path(), {"PROJ.DT", {"ROADS"}}, out, err), 2);
  EXPECT_EQ(edit::removeMaps(d.path(), {"PROJ.DT", {"A"}}, out, err), 2);
  EXPECT_NE(err.str().find("in use by another session"), std::string::npos);
  EXPECT_EQ(d.bytes("PROJ.DT"), before);
  held.reset();
  EXPECT_EQ(edit::addMaps(d.path(), {"PROJ.DT", {"ROADS"}}, out, err), 0);
}

// A tree of projects: a whole one, one whose state file names another project file than
// INTRPROC, a cut-short catalog, a named project that is missing, and folders below.
struct Tree {
  TempDir root;
  std::string at(const std::string& rel) const { return root.path() + "/" + rel; }
  void folder(const std::string& rel) const { std::filesystem::create_directories(at(rel)); }
  void write(const std::string& rel, const suite::Bytes& b) const { suite::writeFile(at(rel), b); }
  Tree() {
    folder("whole");
    suite::ProjectSettings whole;
    whole.master = "MASTER.DT";
    suite::writeProject(at("whole"), whole);
    write("whole/MASTER.DT", suite::directoryFile({}));
    write("whole/PROJ.DT", suite::directoryFile({{"ROADS", kRoads}}));
    write("whole/ROADS", suite::mapFile(kRoads));

    folder("deep/er/state");
    suite::ProjectSettings other;
    other.stateProject = "OTHER.DT";
    other.master = "GONE.DT";
    suite::writeProject(at("deep/er/state"), other, {true, false, true, false});
    write("deep/er/state/OTHER.DT", suite::directoryFile({{"A", kRoads}, {"B", kRoads}}));
    write("deep/er/state/PROJ.DT", suite::directoryFile({}));
    write("deep/er/state/A", suite::mapFile(kRoads));

    folder("deep/cut");
    auto cut = suite::directoryFile(numbered(20));
    cut.resize(600);
    write("deep/cut/OLD.DT", cut);
    write("deep/cut/NOTES", suite::Bytes(40, 0));  // 32 zero bytes: no header

    folder("missing");
    suite::writeProject(at("missing"), suite::ProjectSettings{}, {true, false, true, false});
  }
};

scan::Report scanOf(const std::vector<std::string>& roots, unsigned jobs) {
  scan::Options o;
  o.jobs = jobs;
  return scan::scan(roots, o);
}

std::string describe(const scan::Project& p) {
  std::string s = p.folder.substr(p.folder.find_last_of('/') + 1) + " " + p.file + " " + p.role +
                  " maps " + std::to_string(p.maps) + (p.catmntMaps != p.maps ? " (catmnt " + std::to_string(p.catmntMaps) + ")" : "") +
                  (p.damaged ? " damaged" : "") + (p.inUse ? " in use" : "") +
                  (p.master.empty() ? "" : " master " + p.master + (p.masterOpens ? " opens" : " does not open"));
  for (const auto& [k, n] : p.kinds()) s += " " + k + "=" + std::to_string(n);
  return s;
}

TEST(ArchiveScan, FindsEveryProjectAndWhatIsWrong) {
  Tree t;
  const scan::Report r = scanOf({t.root.path()}, 1);
  std::vector<std::string> got;
  for (const auto& p : r.projects) got.push_back(describe(p));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "cut OLD.DT catalog maps 18 (catmnt 20) damaged length=1 missing-map=18 residue=1",
                     "state OTHER.DT project maps 2 master GONE.DT does not open missing-map=1",
                     "state PROJ.DT catalog maps 0 uncatalogued-map=1",
                     "missing PROJ.DT project maps 0 project-missing=1",
                     "whole MASTER.DT master maps 0",
                     "whole PROJ.DT project maps 1 master MASTER.DT opens",
                 }));
  EXPECT_EQ(r.folders, 7u);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(scan::exitStatus(r), 1);
  // The findings are the check's, each with its kind.
  const auto cut = std::find_if(r.projects.begin(), r.projects.end(), [](const auto& p) { return p.file == "OLD.DT"; });
  std::vector<std::string> texts;
  for (const auto& f : cut->findings) texts.push_back(f.text);
  EXPECT_EQ(texts, report::check(t.at("deep/cut"), "OLD.DT"));
}

TEST(ArchiveScan, SameOutputWhateverTheJobsAndNothingWritten) {
  Tree t;
  for (int i = 0; i < 12; ++i) {
    t.folder("many/p" + std::to_string(i));
    t.write("many/p" + std::to_string(i) + "/C.DT", suite::directoryFile(numbered(i)));
  }
  std::map<std::string, suite::Bytes> before;
  for (const auto& e : std::filesystem::recursive_directory_iterator(t.root.path()))
    if (e.is_regular_file()) before[e.path().string()] = suite::readFile(e.path().string());
  const scan::Report one = scanOf({t.root.path()}, 1);
  for (unsigned jobs : {2u, 7u, 64u}) {
    const scan::Report more = scanOf({t.root.path()}, jobs);
    EXPECT_EQ(scan::toJson(more), scan::toJson(one));
    EXPECT_EQ(scan::toCsv(more), scan::toCsv(one));
    EXPECT_EQ(scan::toTable(more), scan::toTable(one));
  }
  std::map<std::string, suite::Bytes> after;
  for (const auto& e : std::filesystem::recursive_directory_iterator(t.root.path()))
    if (e.is_regular_file()) after[e.path().string()] = suite::readFile(e.path().string());
  EXPECT_EQ(after, before);
  EXPECT_EQ(scan::toCsv(one).substr(0, 107),
            "folder,file,role,exists,maps,catmnt_maps,new,damaged,in_use,master,master_opens,kinds,finding_kind,finding\n");
}

TEST(ArchiveScan, ExitStatusAndErrors) {
  Tree t;
  const scan::Report whole = scanOf({t.at("whole")}, 2);
  EXPECT_EQ(scan::exitStatus(whole), 0) << scan::toTable(whole);
  EXPECT_EQ(scan::summary(whole),
            "2 catalogs in 1 folder: 2 whole, 0 new, 0 damaged, 0 with findings, 0 in use; 0 findings, 0 errors");
  const scan::Report none = scanOf({t.at("nowhere"), t.at("whole")}, 2);
  EXPECT_EQ(scan::exitStatus(none), 2);
  ASSERT_EQ(none.errors.size(), 1u);
  EXPECT_EQ(none.projects.size(), 2u);
}

// A session's lock is seen, and the probe lets go at once.
TEST(ArchiveScan, ProbesTheSessionLockWithoutKeepingIt) {
  Tree t;
  std::istringstream none;
  std::ostringstream sink;
  StreamConsole console(none, sink, sink);
  SystemHost host(t.at("whole"), {}, console);
  HostErr e = HostErr::None;
  auto held = host.lock(host.resolve("PROJ.DT"), e);
  ASSERT_TRUE(held);
  const scan::Report r = scanOf({t.at("whole")}, 1);
  ASSERT_EQ(r.projects.size(), 2u);
  EXPECT_TRUE(r.projects[1].inUse);
  EXPECT_FALSE(r.projects[0].inUse);
  held.reset();
  EXPECT_FALSE(scanOf({t.at("whole")}, 1).projects[1].inUse);
  auto again = host.lock(host.resolve("MASTER.DT"), e);
  EXPECT_TRUE(again);
}

// The system refuses more threads: the scan goes on with those it has, down to the caller's own,
// and gives what one job gives.
TEST(ArchiveScan, FewerThreadsWhenTheSystemStartsNoMore) {
  Tree t;
  const std::string one = scan::toJson(scanOf({t.root.path()}, 1));
  for (int allowed : {0, 1, 3}) {
    scan::Options o;
    o.jobs = 8;
    int started = 0;
    o.beforeThread = [&started, allowed]() {
      if (started++ == allowed) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    EXPECT_EQ(scan::toJson(scan::scan({t.root.path()}, o)), one) << allowed;
    EXPECT_EQ(started, allowed + 1) << allowed;
  }
}

#ifndef _WIN32
// catsuite scan as a process (with a limit of time: no read may wait), optionally as an
// unprivileged user and under a limit of processes.
struct Scanned {
  int code = -1;
  std::string out, err;
};
Scanned scanProcess(const std::string& root, const std::string& args, const std::string& as = "") {
  static const TempDir outputs;
  const std::string cmd = "timeout 60 " + as + " " CATSUITE_BINARY " scan " + root + " " + args + " >" + outputs.at("o") + " 2>" +
                          outputs.at("e");
  const int st = std::system(cmd.c_str());
  return {WEXITSTATUS(st), str(outputs.bytes("o")), str(outputs.bytes("e"))};
}

// The records of a CSV text as RFC 4180 has them (quoted fields may hold commas, quotes, CR, LF).
std::vector<std::vector<std::string>> csvRecords(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string& field = rows.back().back();
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else {
      EXPECT_NE(c, '\r') << "a bare CR in an unquoted field";
      field.push_back(c);
    }
  }
  EXPECT_FALSE(quoted);
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

// A hostile tree: FIFOs and links to /dev/null where a map, a project file and INTRPROC are
// looked for, a sparse file of 1 GiB, names that are not UTF-8 and names holding CR and LF, a link
// loop, links out of the tree (into /proc, and to a catalog elsewhere), a folder that may not be
// read. scan never waits, stays in the tree, tells each link once, and writes JSON that the JSON
// library reads and CSV that a CSV reader reads, the same for any number of jobs.
TEST(ArchiveScan, HostileTree) {
  Tree t;
  TempDir elsewhere;
  elsewhere.write("FAR.DT", suite::directoryFile({{"FAR", kRoads}}));
  auto project = [&t](const std::string& rel) {
    t.folder(rel);
    suite::writeProject(t.at(rel), suite::ProjectSettings{});
    t.write(rel + "/PROJ.DT", suite::directoryFile({{"ROADS", kRoads}}));
  };
  for (const char* how : {"fifo", "null"}) {
    auto odd = [how, &t](const std::string& rel) {
      std::filesystem::remove(t.at(rel));
      if (std::string(how) == "fifo") {
        ASSERT_EQ(::mkfifo(t.at(rel).c_str(), 0644), 0);
      } else {
        std::filesystem::create_symlink("/dev/null", t.at(rel));
      }
    };
    const std::string h = std::string("hostile/") + how;
    project(h + "-map");
    odd(h + "-map/ROADS");
    project(h + "-project");
    odd(h + "-project/PROJ.DT");
    t.folder(h + "-intrproc");
    odd(h + "-intrproc/INTRPROC");
    t.write(h + "-intrproc/C.DT", suite::directoryFile({}));
  }
  project("hostile/sparse");
  t.write("hostile/sparse/ROADS", suite::mapFile(kRoads));
  t.write("hostile/sparse/BIG", {});
  std::filesystem::resize_file(t.at("hostile/sparse/BIG"), uintmax_t{1} << 30);
  t.folder("hostile/bad\xff");
  t.write("hostile/bad\xff/C\xfe.DT", suite::directoryFile({{"ROADS", kRoads}}));
  t.folder("hostile/cr\rlf\nx");
  t.write("hostile/cr\rlf\nx/A\nB.DT", suite::directoryFile({}));
  std::filesystem::create_directory_symlink("..", t.at("hostile/loop"));
  std::filesystem::create_directory_symlink("/proc", t.at("hostile/proc"));
  std::filesystem::create_directory_symlink(elsewhere.path(), t.at("hostile/far"));
  const std::string root = t.root.path();

  const Scanned table = scanProcess(root, "--jobs 1");
  ASSERT_EQ(table.code, 1) << table.err;
  EXPECT_EQ(scanProcess(root, "--jobs 8").out, table.out);
  // One finding a line, the summary last; each link told once.
  EXPECT_EQ(table.out.substr(table.out.rfind('\n', table.out.size() - 2) + 1),
            "17 catalogs in 17 folders: 6 whole, 0 new, 1 damaged, 11 with findings, 0 in use; 30 findings, 0 errors\n");
  for (const char* link : {"/hostile/loop -> ..", "/hostile/proc -> /proc", "/hostile/far -> "}) {
    const size_t at = table.out.find(root + link);
    EXPECT_NE(at, std::string::npos) << link;
    EXPECT_EQ(table.out.find(root + link, at + 1), std::string::npos) << link;
  }
  EXPECT_EQ(table.out.find("FAR.DT"), std::string::npos);  // outside the tree

  const auto j = nlohmann::json::parse(scanProcess(root, "--json").out);
  std::map<std::string, std::string> kinds;  // the last part of a folder -> file and kinds
  for (const auto& p : j["projects"]) {
    const std::string folder = p["folder"];
    std::string k = p["file"].get<std::string>();
    for (const auto& [kind, n] : p["kinds"].items()) k += " " + kind;
    kinds[folder.substr(folder.find_last_of('/') + 1)] += k;
    if (p.contains("folderBytes")) {
      EXPECT_EQ(folder.substr(folder.size() - 7), "bad\\xFF");
      EXPECT_EQ(p["folderBytes"].get<std::string>().substr(p["folderBytes"].get<std::string>().size() - 8), "626164FF");
      EXPECT_EQ(p["file"], "C\\xFE.DT");
      EXPECT_EQ(p["fileBytes"], "43FE2E4454");
    }
  }
  EXPECT_EQ(kinds["fifo-map"], "PROJ.DT not-a-map-file");
  EXPECT_EQ(kinds["null-map"], "PROJ.DT not-a-map-file");
  EXPECT_EQ(kinds["fifo-project"], "PROJ.DT not-a-file");
  EXPECT_EQ(kinds["null-project"], "PROJ.DT not-a-file");
  EXPECT_EQ(kinds["fifo-intrproc"], "C.DTINTRPROC suite-files");
  EXPECT_EQ(kinds["null-intrproc"], "C.DTINTRPROC suite-files");
  EXPECT_EQ(kinds["sparse"], "PROJ.DT");
  EXPECT_EQ(kinds["cr\rlf\nx"], "A\nB.DT");
  ASSERT_EQ(j["skipped"].size(), 3u);

  const auto rows = csvRecords(scanProcess(root, "--csv").out);
  ASSERT_GT(rows.size(), 1u);
  for (const auto& row : rows) EXPECT_EQ(row.size(), 14u) << row[0];
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r[1] == "A\nB.DT" && r[0].find("cr\rlf\nx") != std::string::npos; }));

  // Links followed: never into /proc, and the loop walked once.
  const Scanned followed = scanProcess(root, "--follow-links");
  EXPECT_NE(followed.out.find("/hostile/proc -> /proc: leads into a pseudo file system, not followed"), std::string::npos);
  EXPECT_NE(followed.out.find("FAR.DT"), std::string::npos);
  EXPECT_EQ(followed.out.find("/hostile/loop"), std::string::npos);

  // Unprivileged, a folder that may not be read is told and skipped; with no thread to be had, one
  // job does it all.
  t.folder("hostile/closed");
  std::filesystem::permissions(t.at("hostile/closed"), std::filesystem::perms::none);
  const std::string nobody = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const Scanned closed = scanProcess(root, "--jobs 1", nobody);
  if (closed.err.find("setpriv") != std::string::npos) GTEST_SKIP() << "no unprivileged user to scan as: " << closed.err;
  EXPECT_EQ(closed.code, 2) << closed.err;
  EXPECT_NE(closed.out.find("error: " + root + "/hostile/closed: cannot be read; skipped\n"), std::string::npos) << closed.out;
  // (LeakSanitizer, where the tests run under it, needs a thread of its own at the end.)
  const Scanned limited = scanProcess(root, "--jobs 8", "prlimit --nproc=1 env ASAN_OPTIONS=detect_leaks=0 " + nobody);
  EXPECT_EQ(limited.code, 2) << limited.err;
  EXPECT_EQ(limited.out, closed.out);
  std::filesystem::permissions(t.at("hostile/closed"), std::filesystem::perms::owner_all);
}

// A link back up the tree and a link to a folder of the tree are told and not followed; followed,
// each folder is walked once.
TEST(ArchiveScan, LinksAreToldAndFollowedOnce) {
  Tree t;
  std::filesystem::create_directory_symlink("../..", t.at("deep/er/up"));
  std::filesystem::create_directory_symlink(t.at("whole"), t.at("again"));
  for (bool follow : {false, true}) {
    scan::Options o;
    o.jobs = 3;
    o.followLinks = follow;
    const scan::Report r = scan::scan({t.root.path()}, o);
    EXPECT_EQ(r.folders, 7u);
    EXPECT_EQ(r.projects.size(), 6u);
    EXPECT_EQ(r.skipped.size(), follow ? 0u : 2u);
    EXPECT_TRUE(r.errors.empty());
  }
}
#endif

}  // namespace
}  // namespace cat::test
