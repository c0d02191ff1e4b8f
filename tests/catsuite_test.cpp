// The catsuite tool: the files it writes read back through the program's own readers, and the
// dump and check reports of a catalog.
#include <gtest/gtest.h>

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
  const auto b = report::check(d.path(), "B.DT");
  ASSERT_EQ(b.size(), 16u);  // and the 15 empty entries that record 1 holds below L
  EXPECT_EQ(b[0], "B.DT: header last entry index 40 lies beyond the 1 records of the file");
  EXPECT_EQ(b[15], "B.DT: entry 16 has an empty name");
}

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
  EXPECT_EQ(sh("check ROADS.DT"), 0);
  EXPECT_EQ(sh("dump ROADS.DT --json"), 0);
  EXPECT_NE(sh("dump MISSING.DT"), 0);
  EXPECT_NE(sh("map X"), 0);  // the type is required
}

}  // namespace
}  // namespace cat::test
