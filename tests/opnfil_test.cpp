// Opening files by kind: MKFNAM and OPNFIL.
#include <gtest/gtest.h>

#include <array>

#include "files/opnfil.h"
#include "fixture.h"

namespace cat {
namespace {

using test::Env;

std::array<Word, 25> nameOf(const std::string& s) {
  std::array<Word, 25> n{};
  setText(n, s);
  return n;
}

// A dash or a colon becomes a blank and the name goes on after it, but a blank in the given name
// ends it. Periods, backslashes and lower case letters are kept.
TEST(Mkfnam, KeptCharactersAndEnds) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {{"ROA-DS", "ROA DS"},     {"DIR\\Map.hd", "DIR\\Map.hd"}, {"TWO WORDS", "TWO"},
               {"A:B", "A B"},           {"", ""},                       {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12", "ABCDEFGHIJKLMNOPQRSTUVWXY"}};
  for (const auto& c : cases) {
    std::string want = c.file;
    // The result has a fixed length of 25, filled up with blanks.
    want.resize(25, ' ');
    EXPECT_EQ(MKFNAM(nameOf(c.name)), want) << c.name;
  }
  // Packed text of 30 characters: only the first 25 count.
  std::array<Word, 30> text{};
  for (int i = 0; i < 30; ++i) text[static_cast<size_t>(i)] = static_cast<Word>('A' + i % 26);
  std::array<Word, 25> packed{};
  PACKCH(text, packed, 30);
  EXPECT_EQ(MKFNAM(packed), "ABCDEFGHIJKLMNOPQRSTUVWXY");
  // Packed text in an array shorter than its characters: each word holds two.
  std::array<Word, 12> roads{};
  setText(roads, "ROADS.HD");
  std::array<Word, 4> short4{};
  PACKCH(roads, short4, 8);
  EXPECT_EQ(MKFNAM(short4), std::string("ROADS.HD") + std::string(17, ' '));
}

TEST(Opnfil, RefusedNamesTouchNothing) {
  // The first character decides here: a blank, a period, a dash or a control character in front is
  // refused, as is an empty name.
  for (const char* bad : {"", " ROADS", ".\\UP", "-X", "\x01Z"}) {
    Env e;
    Word st = 0;
    OPNFIL(e.io, 10, nameOf(bad), 0, 256, 2, st);
    EXPECT_EQ(st, 1) << bad;
    EXPECT_FALSE(e.io.connected(10));
  }
}

TEST(Opnfil, KindsOnAnExistingFile) {
  Env e;
  e.host.file("MAP")->bytes = {1, 2, 3};
  Word st = 0;
  // Kind 2 has to be tried before kind 0, which empties the file and would leave no content to
  // check.
  OPNFIL(e.io, 10, nameOf("MAP"), 2, 256, 2, st);
  EXPECT_EQ(st, 0);
  e.io.close(10);
  EXPECT_EQ(e.host.bytes("MAP").size(), 3u);  // kind 2 keeps the content
  OPNFIL(e.io, 10, nameOf("MAP"), 0, 256, 2, st);
  EXPECT_EQ(st, 0);
  e.io.close(10);
  EXPECT_TRUE(e.host.has("MAP"));
  EXPECT_TRUE(e.host.bytes("MAP").empty());  // kind 0 leaves a new, empty file
  // Kind 1 needs an existing file and gives 6416 without one; kind 2 then creates the same missing
  // file.
  OPNFIL(e.io, 10, nameOf("NONE"), 1, 256, 2, st);
  EXPECT_EQ(st, 6416);
  OPNFIL(e.io, 10, nameOf("NONE"), 2, 0, 1, st);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(e.host.has("NONE"));
  e.io.close(10);
}

TEST(Opnfil, ScratchKindDeletesTheNamedFile) {
  Env e;
  e.host.file("TMP");
  Word st = 0;
  OPNFIL(e.io, 10, nameOf("TMP"), 3, 64, 2, st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(e.host.has("TMP"));
  // The scratch file has a name of its own, which must be fetched while the channel is connected,
  // because closing deletes the file.
  const std::string scratch = e.io.nameOf(10);
  EXPECT_TRUE(e.host.has(scratch));
  e.io.close(10);
  EXPECT_FALSE(e.host.has(scratch));
}

TEST(Opnfil, KindZeroWhenTheOldFileCannotBeDeleted) {
  Env e;
  // A read-only file cannot be deleted, so kind 0 fails with 6404 before anything is opened, and
  // the old file stays.
  e.host.file("LOCKED")->readOnly = true;
  Word st = 0;
  OPNFIL(e.io, 10, nameOf("LOCKED"), 0, 256, 2, st);
  EXPECT_EQ(st, 6404);
  EXPECT_TRUE(e.host.has("LOCKED"));
  EXPECT_FALSE(e.io.connected(10));
}

// Status 0 alone does not prove that a file is open: an unknown kind (4) or access form (3)
// reports no error, yet the channel stays unconnected.
TEST(Opnfil, OtherKindsAndAccessFormsOpenNothing) {
  Env e;
  e.host.file("MAP");
  Word st = 0;
  OPNFIL(e.io, 10, nameOf("MAP"), 4, 256, 2, st);
  EXPECT_EQ(st, 0);
  OPNFIL(e.io, 10, nameOf("MAP"), 1, 256, 3, st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(e.io.connected(10));
}

}  // namespace
}  // namespace cat
