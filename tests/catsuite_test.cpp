// The catsuite tool: the files it writes read back through the program's own readers, and the
// dump and check reports of a catalog.
#include <gtest/gtest.h>

#ifndef _WIN32  // the command-line tests run catsuite through a POSIX shell
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "catalog_report.h"
#include "io/coding.h"
#include "session.h"

namespace cat::test {
namespace {

using suite::EntrySpec;
using suite::MapSpec;

TEST(Suite, CmdlineRecordLayout) {
  const auto b = suite::cmdlineFile('T', "2 R");
  const std::string s(b.begin(), b.end());
  ASSERT_EQ(s.size(), 1 + 2 + 240 + 2);
  EXPECT_EQ(s.substr(0, 12), "T 0 50 32 82");
  EXPECT_EQ(s.substr(12, 3), "  0");
  EXPECT_EQ(s.substr(243), "\r\n");
}

TEST(Suite, StateFileName) {
  EXPECT_EQ(suite::stateFileName("ROADS.DT"), "ROADS.IP");
  EXPECT_EQ(suite::stateFileName("A.B.DT"), "A.IP");
  EXPECT_EQ(suite::stateFileName("PROJ"), "PROJ.IP");
  EXPECT_EQ(suite::stateFileName("ABCDEFGHIJKL"), "ABCDEFGHIJKL.IP");
}

TEST(Suite, OpenKeepsAnExistingCatalog) {
  TempDir d;
  d.write("PROJ.DT", suite::directoryFile({{"ROADS", {1}}}));
  suite::writeProject(d.path(), suite::ProjectSpec{});
  EXPECT_EQ(d.bytes("PROJ.DT").size(), 512u);
}

TEST(Report, DumpFormats) {
  const auto bytes = suite::directoryFile({{"ROADS", {2, 0, 0, 40, 3}}, {"LA,KES", {7, 10, 20, 0, 4, 0x0102, 9}}});
  const auto dir = report::readDirectory(bytes);
  ASSERT_EQ(dir.maps.size(), 2u);
  EXPECT_EQ(dir.last, 3);
  EXPECT_EQ(report::toCsv(dir),
            "index,name,bits,status,type,reserved,subj,item,itro,cols,byte\n"
            "2,ROADS,1,0,2,0,3,40,0,0,0\n"
            "3,\"LA,KES\",2,1,7,0,4,10,20,9,0\n");
  const auto j = nlohmann::json::parse(report::toJson(dir, "PROJ.DT"));
  EXPECT_EQ(j["last"], 3);
  EXPECT_EQ(j["maps"][1]["name"], "LA,KES");
  EXPECT_EQ(j["maps"][1]["cols"], 9);
  EXPECT_NE(report::toTable(dir).find("ROADS"), std::string::npos);
}

// Names with bytes above 127, as MS-DOS showed them: decoded from code page 437 in every form,
// and in JSON also the stored bytes.
TEST(Report, NamesDecodedFromCodePage437) {
  auto bytes = suite::directoryFile({{"STRA\xE1" "E", {1}}, {"X\\x81", {1}}, {"X\x81", {1}}});
  const auto dir = report::readDirectory(bytes);
  const auto j = nlohmann::json::parse(report::toJson(dir, "P.DT"));
  EXPECT_EQ(j["maps"][0]["name"], "STRAßE");
  EXPECT_EQ(j["maps"][0]["nameBytes"], "53545241E14500000000000000000000");
  EXPECT_EQ(j["maps"][1]["name"], "X\\x81");  // a real backslash stays apart from
  EXPECT_EQ(j["maps"][2]["name"], "Xü");       // the byte 81
  EXPECT_NE(report::toCsv(dir).find("2,STRAßE,"), std::string::npos);
  EXPECT_NE(report::toTable(dir).find("    2  STRAßE           "), std::string::npos);
}

TEST(Report, CheckFindsEachKindOfProblem) {
  TempDir d;
  auto bytes = suite::directoryFile({{"ROADS", {2, 0, 0, 40, 3}},
                                     {"ROADSIDE1", {1, 0, 0, 1, 1}},
                                     {"ROADSIDE2", {1, 0, 0, 1, 1}},
                                     {"", {1}},
                                     {"LAKES", {7, 10, 20, 0, 4}}});
  bytes.push_back(0);  // not a multiple of 512
  d.write("PROJ.DT", bytes);
  d.write("ROADS", suite::mapFile({2, 0, 0, 40, 3}));
  d.write("roadside.hd", suite::mapFile({1, 0, 0, 1, 1}));  // found by 8.3 and case
  d.write("LAKES.HD", suite::mapFile({7, 10, 21, 0, 4}));   // columns changed
  d.write("RIVERS", suite::mapFile({3, 0, 0, 1, 1}));       // not listed
  d.write("NOTES", std::string("just text"));
  const auto f = report::check(d.path(), "PROJ.DT");
  const std::vector<std::string> want{
      "PROJ.DT: length 513 is not a multiple of 512",
      "PROJ.DT: entry 4 ROADSIDE2: name repeats entry 3 in its first 8 characters",
      "PROJ.DT: entry 4 ROADSIDE2: leads to the same map file roadside.hd as entry 3 ROADSIDE1",
      "PROJ.DT: entry 5 has an empty name",
      "PROJ.DT: entry 6 LAKES: map header gives type 7 item 10 subj 4 itro 21, the catalog holds type 7 item 10 "
      "subj 4 itro 20",
      "PROJ.DT: RIVERS reads as a map file but the catalog does not list it",
  };
  EXPECT_EQ(f, want);
}

TEST(Report, CheckOfAHeaderOutOfRange) {
  TempDir d;
  auto bytes = suite::directoryFile({});
  putWord(&bytes[30], 0);
  d.write("A.DT", bytes);
  putWord(&bytes[30], 40);
  d.write("B.DT", bytes);
  EXPECT_EQ(report::check(d.path(), "A.DT"), (std::vector<std::string>{"A.DT: header last entry index 0 is below 1"}));
  EXPECT_EQ(report::check(d.path(), "B.DT"),
            (std::vector<std::string>{"B.DT: header last entry index 40 lies beyond the 1 records of the file",
                                      "B.DT: entries 2 to 40 are all zero bytes: left by an interrupted command; "
                                      "'catsuite repair B.DT' removes it"}));
}

TEST(Report, CheckNamesTheSameMapFileUnderTwoNames) {
  TempDir d;
  d.write("PROJ.DT", suite::directoryFile({{"WELLS", {1}}, {"WELLS.HD", {1}}, {"ROADS", {1}}}));
  d.write("WELLS.HD", suite::mapFile({1}));
  d.write("ROADS", suite::mapFile({1}));
  EXPECT_EQ(report::check(d.path(), "PROJ.DT"),
            (std::vector<std::string>{"PROJ.DT: entry 3 WELLS.HD: leads to the same map file WELLS.HD as entry 2 WELLS"}));
}

#ifndef _WIN32
TEST(Catsuite, CommandLine) {
  TempDir d;
  const std::string tool = CATSUITE_BINARY;
  auto sh = [&](const std::string& args) {
    return std::system((tool + " -C " + d.path() + " " + args + " >/dev/null 2>&1").c_str());
  };
  EXPECT_EQ(sh("open ROADS.DT --master MASTER --con-in 5"), 0);
  EXPECT_EQ(sh("map ROADS --type 2 --items 40 --subj 3"), 0);
  EXPECT_EQ(sh("cmdline --restart T '2 ROADS'"), 0);
  EXPECT_TRUE(d.has("INTRPROC") && d.has("ROADS.IP") && d.has("ROADS.AX") && d.has("MASTER") && d.has("CMDLINE"));
  const Result r = run(d, "1\n");
  EXPECT_NE(r.out.find("OK!  MAP ADDED"), std::string::npos);
  EXPECT_EQ(sh("dump ROADS.DT --json"), 0);
  EXPECT_EQ(sh("map X"), 2 << 8);  // the type is required
}

// catsuite in a shell: the exit status, standard output and standard error.
struct Shell {
  int code;
  std::string out, err;
};
Shell catsuite(const TempDir& d, const std::string& args) {
  const std::string cmd = std::string(CATSUITE_BINARY) + " -C " + d.path() + " " + args + " >" + d.at("o") + " 2>" +
                          d.at("e");
  const int st = std::system(cmd.c_str());
  Shell r{WEXITSTATUS(st), str(d.bytes("o")), str(d.bytes("e"))};
  std::remove(d.at("o").c_str());
  std::remove(d.at("e").c_str());
  return r;
}

TEST(Catsuite, ExitStatuses) {
  TempDir d;
  d.write("GOOD.DT", suite::directoryFile({{"ROADS", {1}}}));
  d.write("ROADS", suite::mapFile({1}));
  d.write("BAD.DT", suite::directoryFile({{"LOST", {1}}}));
  const struct {
    const char* args;
    int code;
  } cases[] = {
      {"check GOOD.DT", 0}, {"check BAD.DT", 1},    {"check MISSING.DT", 2}, {"dump MISSING.DT", 2},
      {"dump", 2},          {"--no-such-option", 2}, {"frobnicate", 2},       {"cmdline --restart X", 2},
      {"--help", 0},        {"--version", 0},       {"repair MISSING.DT", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(catsuite(d, c.args).code, c.code) << c.args;
  EXPECT_EQ(catsuite(d, "--version").out, "catsuite " CATMNT_VERSION "\n");
}

TEST(Catsuite, DumpWarnsOfAFileThatIsNoDirectoryFile) {
  TempDir d;
  auto bytes = suite::directoryFile({{"ROADS", {1}}});
  d.write("OK.DT", bytes);
  bytes.push_back(0);
  d.write("ODD.DT", bytes);
  putWord(&bytes[30], 0);
  d.write("LOW.DT", bytes);
  putWord(&bytes[30], 17);
  bytes.pop_back();
  d.write("HIGH.DT", bytes);
  const struct {
    const char* file;
    const char* warning;
  } cases[] = {
      {"OK.DT", ""},
      {"ODD.DT", "catsuite: warning: ODD.DT: length 513 is not a multiple of 512; not a directory file as catmnt writes them\n"},
      {"LOW.DT", "catsuite: warning: LOW.DT: length 513 is not a multiple of 512; not a directory file as catmnt writes them\n"
                 "catsuite: warning: LOW.DT: header last entry index 0 is below 1; not a directory file as catmnt writes them\n"},
      {"HIGH.DT", "catsuite: warning: HIGH.DT: header last entry index 17 lies beyond the 1 records of the file; not a "
                  "directory file as catmnt writes them\n"},
  };
  for (const auto& c : cases) {
    const Shell r = catsuite(d, std::string("dump ") + c.file);
    EXPECT_EQ(r.code, 0) << c.file;
    EXPECT_EQ(r.err, c.warning) << c.file;
    EXPECT_NE(r.out.find("last entry index"), std::string::npos) << c.file;  // what it holds is still shown
  }
}

// A catalog of the names given, with one entry repeated right after itself after `repeatAfter`
// (0: none) and `zeros` all-zero entries at the end counted by L.
suite::Bytes withResidue(int repeatAfter, int zeros) {
  std::vector<EntrySpec> maps;
  for (const char* n : {"A", "B", "C", "D"}) maps.push_back({n, {2, 0, 0, 1, 1}});
  if (repeatAfter > 0) maps.insert(maps.begin() + repeatAfter, maps[static_cast<size_t>(repeatAfter - 1)]);
  auto b = suite::directoryFile(maps);
  const int last = static_cast<int>(maps.size()) + 1 + zeros;
  b.resize(std::max(b.size(), static_cast<size_t>((last + 15) / 16) * 512), 0);
  putWord(&b[30], static_cast<Word>(last));
  return b;
}

TEST(Catsuite, RepairRemovesWhatAnInterruptedCommandLeft) {
  const auto clean = withResidue(0, 0);
  const struct {
    const char* what;
    suite::Bytes file;
    std::string out;
  } cases[] = {
      {"nothing to repair", clean, "P.DT: nothing to repair\n"},
      {"a DELETE cut short", withResidue(2, 0),
       "P.DT: entry 4 repeats entry 3 byte for byte (left by an interrupted command): removed\n"
       "P.DT: last entry index 6 becomes 5\n"},
      {"an ADD cut short by a power loss", withResidue(0, 1),
       "P.DT: entry 6 is all zero bytes (left by an interrupted command): removed\nP.DT: last entry index 6 becomes 5\n"},
      {"both", withResidue(4, 1),
       "P.DT: entry 6 repeats entry 5 byte for byte (left by an interrupted command): removed\n"
       "P.DT: entry 7 is all zero bytes (left by an interrupted command): removed\n"
       "P.DT: last entry index 7 becomes 5\n"},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write("P.DT", c.file);
    const Shell check = catsuite(d, "check P.DT");
    EXPECT_EQ(check.out.find("left by an interrupted command; 'catsuite repair P.DT'") != std::string::npos,
              c.file != clean)
        << c.what;

    Shell dry = catsuite(d, "repair P.DT --dry-run");
    EXPECT_EQ(dry.code, 0) << c.what;
    EXPECT_EQ(d.bytes("P.DT"), c.file) << c.what;  // --dry-run changes nothing

    const Shell r = catsuite(d, "repair P.DT");
    EXPECT_EQ(r.code, 0) << c.what << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    // What is left is the catalog as it was before the interrupted command (entries beyond L
    // aside).
    const auto got = report::readDirectory(d.bytes("P.DT"));
    const auto want = report::readDirectory(clean);
    ASSERT_EQ(got.last, want.last) << c.what;
    for (size_t i = 0; i < want.maps.size(); ++i) EXPECT_EQ(got.maps[i].nameBytes, want.maps[i].nameBytes) << c.what;
    EXPECT_EQ(catsuite(d, "repair P.DT").out, "P.DT: nothing to repair\n") << c.what;
  }
}

TEST(Catsuite, RepairWaitsForNoSessionAndChangesNothingThen) {
  TempDir d;
  const auto file = withResidue(2, 0);
  d.write("P.DT", file);
  const int fd = ::open(d.at("P.DT").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const Shell r = catsuite(d, "repair P.DT");
  ::close(fd);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "catsuite: P.DT: in use by another session; nothing changed\n");
  EXPECT_EQ(d.bytes("P.DT"), file);
}

#endif

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

#ifndef _WIN32
// The scripted demo's transcript: each command shown after the prompt that read it.
TEST(Demo, TranscriptShowsEachCommandAfterItsPrompt) {
  TempDir d;
  suite::writeProject(d.path(), suite::ProjectSpec{});
  d.write("ROADS", suite::mapFile({2, 0, 0, 40, 3}));
  const std::string cmd = "cd " + d.path() + " && bash " SOURCE_DIR "/scripts/transcript " CATMNT_BINARY
                          " '2 ROADS' 5 ROADS 1 >" + d.at("t");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string menu = "\r\n      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  \r\n? ";
  EXPECT_EQ(str(d.bytes("t")),
            announce("PROJ.DT", "PROJ") + count(0, "PROJ.DT", false) + menu + "2 ROADS\r\nTYPE IS     2  # OF ITEMS    40 "
            "# OF SUBJ     3\r\nOK!  MAP ADDED" + count(1, "PROJ.DT", false) + menu + "5\r\nENTER MAP NAME  \r\n? ROADS\r\n" +
            std::string(count(0, "PROJ.DT", false)).substr(2) + menu + "1\r\n\r\n");
}

#endif

}  // namespace
}  // namespace cat::test
