// DOS names on the host disk: backslashes, case, and names cut to 8.3.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>

#include "platform/dosname.h"
#include "session.h"

namespace cat {
namespace {

TEST(DosName, CutTo83) {
  EXPECT_EQ(cut83("ROADSIDE12"), "ROADSIDE");
  EXPECT_EQ(cut83("ROADSIDE12.HDX"), "ROADSIDE.HDX");
  EXPECT_EQ(cut83("LONGNAME.DATA"), "LONGNAME.DAT");
  EXPECT_EQ(cut83("SHORT.HD"), "SHORT.HD");
}

TEST(DosName, ResolvesCaseBackslashesAndCutNames) {
  test::TempDir d;
  std::filesystem::create_directory(d.at("Maps"));
  d.write("Maps/roads.hd", std::string("x"));
  d.write("ROADSIDE", std::string("x"));
  EXPECT_EQ(resolveDosPath(d.path(), "MAPS\\ROADS.HD"), d.at("Maps/roads.hd"));
  EXPECT_EQ(resolveDosPath(d.path(), "ROADSIDE12"), d.at("ROADSIDE"));
#ifndef _WIN32  // names that differ only in case are one file on Windows
  d.write("Twin", std::string("x"));
  d.write("TWIN", std::string("x"));
  d.write("twin", std::string("x"));
  EXPECT_EQ(resolveDosPath(d.path(), "twin"), d.at("twin"));  // an exact match wins
  EXPECT_EQ(resolveDosPath(d.path(), "TwiN"), d.at("TWIN"));  // else the smallest in byte order
#endif
  EXPECT_EQ(resolveDosPath(d.path(), "NEW\\FILE"), d.at("NEW/FILE"));
  EXPECT_EQ(resolveDosPath(d.path(), "Fresh.DT"), d.at("Fresh.DT"));
}

#ifndef _WIN32  // names that differ only in case are one file on Windows
// Names equal ignoring case, in whatever order the folder lists them: the exact name wins, else
// the smallest in byte order; a name cut to 8.3 is found under its cut form; and a steady
// reader's walk sees them in byte order.
TEST(DosName, CaseTwinsWhateverTheListingOrder) {
  std::vector<std::string> names{"twin", "Twin", "TWIN", "other", "TWIN.HD", "roadside"};
  std::sort(names.begin(), names.end());
  do {
    FolderListings folders;
    folders.holdSteady();
    std::vector<std::pair<std::string, PathKind>> listed;
    for (const std::string& n : names) listed.emplace_back(n, PathKind::File);
    folders.adopt("/p", listed);
    PathKind kind = PathKind::Unknown;
    const struct {
      const char* asked;
      const char* found;
    } cases[] = {{"twin", "twin"}, {"Twin", "Twin"}, {"TWIN", "TWIN"}, {"tWIN", "TWIN"},
                 {"twin.hd", "TWIN.HD"}, {"OTHER", "other"}, {"ROADSIDE12", "roadside"},
                 {"none", "none"}};
    for (const auto& c : cases) EXPECT_EQ(folders.resolve("/p", c.asked, kind), std::string("/p/") + c.found) << c.asked;
    std::vector<std::string> walked;
    folders.eachName("/p", [&walked](std::string_view n, PathKind) { walked.emplace_back(n); });
    EXPECT_EQ(walked, std::vector<std::string>({"TWIN", "TWIN.HD", "Twin", "other", "roadside", "twin"}));
  } while (std::next_permutation(names.begin(), names.end()));
}
#endif

// On this machine's disk, a name that comes right after its folder was listed (within the file
// system's tick of the folder's last change), in another case or cut to 8.3, is found; one that
// has not come is missing.
TEST(DosName, NamesThatComeRightAfterAListingAreFound) {
  for (int round = 0; round < 20; ++round) {
    test::TempDir d;
    d.write("roads", std::string("x"));
    FolderListings folders;
    PathKind kind = PathKind::Unknown;
    const struct {
      const char* made;
      const char* asked;
    } cases[] = {{"lakes", "LAKES"}, {"riversid.hd", "RIVERSIDE12.HD"}, {"Wells", "WELLS"}};
    for (const auto& c : cases) {
      folders.resolve(d.path(), c.asked, kind);
      ASSERT_EQ(kind, PathKind::Missing) << c.asked;
      d.write(c.made, std::string("x"));
      const std::string path = folders.resolve(d.path(), c.asked, kind);
      EXPECT_EQ(kind, PathKind::File) << c.asked;
#ifdef _WIN32  // a name the disk found ignoring case may keep the case it was asked in
      EXPECT_TRUE(sameIgnoringCase(path, d.at(c.made))) << path;
#else
      EXPECT_EQ(path, d.at(c.made));
#endif
    }
  }
}

#ifndef _WIN32
// A folder's listing is kept while the folder is unchanged; a change by another program (a new
// modification time) or by the program itself is seen at the next lookup.
TEST(DosName, ListingsFollowTheFolder) {
  test::TempDir d;
  d.write("roads", std::string("x"));
  FolderListings folders;
  PathKind kind = PathKind::Unknown;
  EXPECT_EQ(folders.resolve(d.path(), "ROADS", kind), d.path() + "/roads");
  EXPECT_EQ(kind, PathKind::File);
  EXPECT_EQ(folders.resolve(d.path(), "LAKES", kind), d.path() + "/LAKES");
  EXPECT_EQ(kind, PathKind::Missing);

  d.write("Lakes", std::string("x"));  // another program; its time stamp is set apart to be sure
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, d.path().c_str(), times, 0), 0);
  EXPECT_EQ(folders.resolve(d.path(), "LAKES", kind), d.path() + "/Lakes");

  d.write("ROADS", std::string("x"));  // the exact name now wins...
  ASSERT_EQ(::utimensat(AT_FDCWD, d.path().c_str(), times, 0), 0);  // ...even with the old time
  EXPECT_EQ(folders.resolve(d.path(), "ROADS", kind), d.path() + "/roads");  // not seen: kept
  folders.changed(d.path() + "/ROADS");
  EXPECT_EQ(folders.resolve(d.path(), "ROADS", kind), d.path() + "/ROADS");
  std::filesystem::create_directory(d.at("SUB"));
  folders.changed(d.at("SUB"));
  folders.resolve(d.path(), "sub", kind);
  EXPECT_EQ(kind, PathKind::Other);  // a folder is no file
}
#endif

}  // namespace
}  // namespace cat
