// DOS names on the host disk: backslashes, case, and names cut to 8.3.
#include <gtest/gtest.h>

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
  d.write("Twin", std::string("x"));
  d.write("TWIN", std::string("x"));
  d.write("twin", std::string("x"));
  EXPECT_EQ(resolveDosPath(d.path(), "MAPS\\ROADS.HD"), d.at("Maps/roads.hd"));
  EXPECT_EQ(resolveDosPath(d.path(), "ROADSIDE12"), d.at("ROADSIDE"));
  EXPECT_EQ(resolveDosPath(d.path(), "twin"), d.at("twin"));  // an exact match wins
  EXPECT_EQ(resolveDosPath(d.path(), "TwiN"), d.at("TWIN"));  // else the smallest in byte order
  EXPECT_EQ(resolveDosPath(d.path(), "NEW\\FILE"), d.at("NEW/FILE"));
  EXPECT_EQ(resolveDosPath(d.path(), "Fresh.DT"), d.at("Fresh.DT"));
}

}  // namespace
}  // namespace cat
