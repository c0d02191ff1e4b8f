// Whole sessions of the menu and its commands: ADD, FIND, LIST, DELETE, FINISH, compared byte
// for byte on standard output and in the project file.
#include <gtest/gtest.h>

#include <functional>

#include "files/format.h"
#include "io/coding.h"
#include "session.h"

namespace cat::test {
namespace {

using suite::EntrySettings;
using suite::MapSettings;
using suite::ProjectSettings;

// The catalog file's name inside each temporary folder. The expected output and the byte checks on
// disk both use it, so the two must agree.
const std::string P = "PROJ.DT";
const std::string kEnd = "\r\n";

// Right-aligns a number in five columns: 40 becomes three spaces and "40". A longer number keeps
// all its digits, and the size test keeps the unsigned subtraction from wrapping round to a huge
// pad.
std::string i5(int v) {
  std::string s = std::to_string(v);
  return std::string(s.size() < 5 ? 5 - s.size() : 0, ' ') + s;
}
std::string i3(int v) {
  std::string s = std::to_string(v);
  return std::string(s.size() < 3 ? 3 - s.size() : 0, ' ') + s;
}
// Builds NULs by count, since a string literal converted to std::string would stop at the first
// one. Expected records need them because names are shown with their padding: FIND shows 16 bytes,
// so "ROADS" takes nul(11), while a failed open shows 10, so it takes nul(5).
std::string nul(size_t n) { return std::string(n, '\0'); }

// The start of every session on a project with `maps` maps, up to the first menu read.
std::string start(int maps) { return announce(P, "PROJ", maps == 0) + count(maps, P, false) + kMenuRead; }
// What follows a command: the map count records and the menu again.
std::string next(int maps, bool afterRead = false) { return count(maps, P, afterRead) + kMenuRead; }

std::string typeItems(int t, int items, int subj) {
  return "TYPE IS " + i5(t) + "  # OF ITEMS " + i5(items) + " # OF SUBJ " + i5(subj);
}
// Unlike typeItems, this record has no blank of its own before or after the numbers. The gaps come
// from i5 alone, so type 7 reads "TYPE IS", four spaces and "7".
std::string typeGrid(int t, int rows, int cols, int atts) {
  return "TYPE IS" + i5(t) + " # OF ROWS" + i5(rows) + " # OF COLS" + i5(cols) + " # OF ATTS" + i5(atts);
}
const std::string kAdded = "OK!  MAP ADDED";
// Starts with a blank because it is appended directly to the five-column type number in the same
// record.
const std::string kIllegal = " TYPE IS ILLEGAL FOR A MAP...IT CAN NOT BE ADDED";
const std::string kHeading = "NAME            BITS/STATUS TYPE SUBJ ITEM ITRO COLS BYTE";

// Builds one LIST row. The name is filled with blanks to 16 columns here, not with NULs as in the
// FIND and ADD messages, and the last column is expected to be 0 in each row.
std::string listRow(const std::string& name, int bits, int status, int type, int subj, int item, int itro, int cols) {
  std::string n = name;
  n.resize(16, ' ');
  return n + i3(bits) + "   " + i3(status) + i5(type) + i5(subj) + i5(item) + i5(itro) + i5(cols) + i5(0);
}

struct Project {
  std::vector<EntrySettings> catalog;  // empty: a new project file that start-up initializes
  std::vector<std::pair<std::string, MapSettings>> mapFiles;
};

// Writes the catalog only when it has entries. With an empty one the project file is left for
// start-up to initialize, which is the case where start(0) expects the announcement of a new
// project.
void setUp(TempDir& d, const Project& p) {
  suite::writeProject(d.path(), ProjectSettings{});
  if (!p.catalog.empty()) d.write(P, suite::directoryFile(p.catalog));
  for (const auto& [name, spec] : p.mapFiles) d.write(name, suite::mapFile(spec));
}

const MapSettings kRoads{2, 0, 0, 40, 3};
// A grid map: type 7, 10 rows, 20 columns, 4 attributes. In the catalog the rows land under ITEM,
// the columns under ITRO and the attributes under SUBJ. The word 0x0102 splits into BITS 2 (low
// byte) and STATUS 1 (high byte), and the closing 9 is listed under COLS.
const MapSettings kGrid{7, 10, 20, 0, 4, 0x0102, 9};

// One scripted session: the folder's starting state, the console lines typed, and the complete
// standard output expected. The output is compared whole, so a changed blank or line end fails the
// case.
struct SessionCase {
  const char* what;
  Project project;
  std::string input;
  std::string out;
};

TEST(Commands, Sessions) {
  const Project one{{}, {{"ROADS", kRoads}}};
  const Project two{{{"ROADS", kRoads}, {"LAKES", kGrid}}, {}};
  // In the expected strings, true marks the first record written after a console read. A command
  // that prints nothing, such as a successful DELETE, therefore passes it on to next(). Choice 1
  // ends the session with kEnd alone. Choices are taken as 16-bit numbers, so 65538 - 65536 = 2
  // runs ADD. Names match on eight characters, so ROADSIDE1 collides with ROADSIDE2.
  const SessionCase cases[] = {
      {"ADD from a one-line command", one, "2 ROADS\n1\n",
       start(0) + rec(typeItems(2, 40, 3), true) + rec(kAdded) + next(1) + kEnd},
      {"ADD finds the file with .HD", {{}, {{"ROADS.HD", kRoads}}}, "2 ROADS\n1\n",
       start(0) + rec(typeItems(2, 40, 3), true) + rec(kAdded) + next(1) + kEnd},
      {"ADD matches the file name ignoring case", {{}, {{"roads.hd", kRoads}}}, "2 roads\n1\n",
       start(0) + rec(typeItems(2, 40, 3), true) + rec(kAdded) + next(1) + kEnd},
      {"ADD asks for the name", one, "2\nroads\n1\n",
       start(0) + promptRead("ENTER MAP NAME ", true) + rec(typeItems(2, 40, 3), true) + rec(kAdded) + next(1) +
           kEnd},
      {"ADD of a missing map", {}, "2 ROADS\n1\n",
       start(0) + rec("CAN NOT OPEN MAP ROADS" + nul(5), true) + next(0) + kEnd},
      {"ADD with an empty answer", {}, "2\n\n1\n",
       start(0) + promptRead("ENTER MAP NAME ", true) + rec("CAN NOT OPEN MAP " + nul(10), true) + next(0) + kEnd},
      {"ADD of a name already there (8 characters)", {{{"ROADSIDE2", kRoads}}, {{"ROADSIDE1", kRoads}}},
       "2 ROADSIDE1\n1\n", start(1) + rec("THIS NAME ALREADY EXISTS IN THE NAMES LIST", true) + next(1) + kEnd},
      {"ADD of a map of one record", {{}, {{"ROADS", {2, 0, 0, 40, 3, 0, 0, 1}}}}, "2 ROADS\n1\n",
       start(0) + rec("COULD NOT READ THE HEADERS FOR THIS MAP", true) + next(0) + kEnd},
      {"ADD of type 0", {{}, {{"ZERO", {0, 0, 0, 5, 6}}}}, "2 ZERO\n1\n",
       start(0) + rec(typeItems(0, 5, 6), true) + rec("TYPE IS" + i5(0) + kIllegal) + next(0) + kEnd},
      {"ADD of type 19", {{}, {{"NINETEEN", {19}}}}, "2 NINETEEN\n1\n",
       start(0) + rec("TYPE IS" + i5(19) + kIllegal, true) + next(0) + kEnd},
      {"ADD of type 13: no type record", {{}, {{"T13", {13, 0, 0, 1, 1}}}}, "2 T13\n1\n",
       start(0) + rec(kAdded, true) + next(1) + kEnd},
      {"ADD of type 17", {{}, {{"T17", {17}}}}, "2 T17\n1\n",
       start(0) + rec("TYPE IS" + i5(17), true) + rec(kAdded) + next(1) + kEnd},
      {"ADD of a grid map", {{}, {{"LAKES", kGrid}}}, "2 LAKES\n1\n",
       start(0) + rec(typeGrid(7, 10, 20, 4), true) + rec(kAdded) + next(1) + kEnd},
      {"ADD of type 5 shows items and subjects", {{}, {{"FIVE", {5, 2, 3, 4, 6, 1, 1}}}}, "2 FIVE\n1\n",
       start(0) + rec(typeItems(5, 4, 6), true) + rec(kAdded) + next(1) + kEnd},
      {"choice 6 adds as 2 does", one, "6 ROADS\n1\n",
       start(0) + rec(typeItems(2, 40, 3), true) + rec(kAdded) + next(1) + kEnd},
      {"65538 wraps to 2", one, "65538 ROADS\n1\n",
       start(0) + rec(typeItems(2, 40, 3), true) + rec(kAdded) + next(1) + kEnd},
      {"2X runs ADD", one, "2X\nROADS\n1\n",
       start(0) + promptRead("ENTER MAP NAME ", true) + rec(typeItems(2, 40, 3), true) + rec(kAdded) + next(1) +
           kEnd},
      {"choices out of range show the menu again", {}, "X\n0\n7\n-1\n 2\n1\n",
       start(0) + next(0, true) + next(0, true) + next(0, true) + next(0, true) + next(0, true) + kEnd},
      {"end of input at the menu ends the session", {}, "",
       start(0) + " *READIN*  END OF INPUT FILE ENCOUNTERED" + kEnd},
      {"FIND", two, "3 ROADS\n1\n",
       start(2) + rec("ROADS" + nul(11) + " TYPE" + i5(2) + " SUBJs" + i5(3) + " ITEMS" + i5(40) + i5(0), true) +
           next(2) + kEnd},
      {"FIND asks for the name and matches 8 characters", {{{"ROADSIDE2", kRoads}}, {}}, "3\nroadside1\n1\n",
       start(1) + promptRead("ENTER MAP NAME ", true) +
           rec("ROADSIDE2" + nul(7) + " TYPE" + i5(2) + " SUBJs" + i5(3) + " ITEMS" + i5(40) + i5(0), true) +
           next(1) + kEnd},
      {"FIND of a missing map", two, "3 RIVERS\n1\n", start(2) + rec("MAP NOT FOUND", true) + next(2) + kEnd},
      {"LIST", two, "4 ROADS\n1\n",
       start(2) + rec(kHeading, true) + rec(listRow("ROADS", 1, 0, 2, 3, 40, 0, 0)) +
           rec(listRow("LAKES", 2, 1, 7, 4, 10, 20, 9)) + next(2) + kEnd},
      {"LIST of an empty project", {}, "4\n1\n", start(0) + rec(kHeading, true) + next(0) + kEnd},
      {"DELETE then LIST", two, "5 ROADS\n4\n1\n",
       start(2) + next(1, true) + rec(kHeading, true) + rec(listRow("LAKES", 2, 1, 7, 4, 10, 20, 9)) + next(1) +
           kEnd},
      {"DELETE asks for the name", two, "5\nlakes\n1\n",
       start(2) + promptRead("ENTER MAP NAME ", true) + next(1, true) + kEnd},
      {"DELETE of a missing map", two, "5 RIVERS\n1\n",
       start(2) + rec("*DELMAP* THIS MAP DOES NOT EXIST", true) + next(2) + kEnd},
      {"DELETE with no maps writes nothing", {}, "5 ROADS\n1\n", start(0) + next(0, true) + kEnd},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps maps added or deleted by one session out of the next.
    TempDir d;
    setUp(d, c.project);
    const Result r = run(d, c.input);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(r.code, 0) << c.what;
  }
}

// Reads one word of a catalog entry from the raw file bytes. Entry 1 is the header, so the nth map
// is entry n + 1. No length is passed on, so the caller must know that the file reaches that
// entry.
Word entryWord(const suite::Bytes& b, int32_t entry, int w) { return dir_entry_word(b.data(), entry, w); }

TEST(Commands, AddWritesTheEntryBytes) {
  TempDir d;
  setUp(d, {{}, {{"ROADS", kRoads}, {"LAKES", kGrid}}});
  run(d, "2 ROADS\n2 LAKES\n1\n");
  const suite::Bytes b = d.bytes(P);
  // An ASSERT, because the lines below index into these bytes and must not run on a shorter file.
  // Two maps still give one full record.
  ASSERT_EQ(b.size(), size_t{DIR_RECORD_BYTES});
  // The header holds the number of the last entry in use and counts itself: 1 + 2 maps = 3.
  EXPECT_EQ(entryWord(b, 1, HEADER_LAST_WORD), 3);
  EXPECT_EQ(std::string(b.begin() + dir_entry_pos(2), b.begin() + dir_entry_pos(2) + ENTRY_NAME_BYTES), "ROADS" + nul(11));
  // The words after the name: BITS and STATUS, TYPE, reserved, SUBJ, ITEM, ITRO, COLS, BYTE.
  const Word roads[] = {1, 2, 0, 3, 40, 0, 0, 0};
  const Word lakes[] = {0x0102, 7, 0, 4, 10, 20, 9, 0};
  // Word numbers start at 1, so the upper bound is included. Both arrays need one value for each
  // word from the flags to the end of the entry.
  for (int w = ENTRY_FLAGS_WORD; w <= DIR_ENTRY_WORDS; ++w) {
    EXPECT_EQ(entryWord(b, 2, w), roads[w - ENTRY_FLAGS_WORD]) << w;
    EXPECT_EQ(entryWord(b, 3, w), lakes[w - ENTRY_FLAGS_WORD]) << w;
  }
}

// The header takes entry 1, so fifteen maps fill the first record and the sixteenth, entry 17,
// makes the file grow to a second one.
TEST(Commands, SixteenthMapLandsInRecordTwo) {
  TempDir d;
  Project p;
  std::string input;
  for (int i = 1; i <= 16; ++i) {
    // Each map gets its own item count. The cast is required because braces do not allow narrowing
    // an int variable to int16_t.
    p.mapFiles.push_back({"M" + std::to_string(i), {1, 0, 0, static_cast<int16_t>(i), 1}});
    input += "2 M" + std::to_string(i) + "\n";
  }
  setUp(d, p);
  const Result r = run(d, input + "1\n");
  const suite::Bytes b = d.bytes(P);
  ASSERT_EQ(b.size(), size_t{2 * DIR_RECORD_BYTES});
  EXPECT_EQ(std::string(b.begin() + dir_entry_pos(17), b.begin() + dir_entry_pos(17) + 3), "M16");
  EXPECT_EQ(entryWord(b, 1, HEADER_LAST_WORD), 17);
  EXPECT_NE(r.out.find(count(16, P, false)), std::string::npos);
}

TEST(Commands, DeleteInTheMiddleAndAtTheEnd) {
  TempDir d;
  std::vector<EntrySettings> five;
  for (int i = 1; i <= 5; ++i) five.push_back({"MAP" + std::to_string(i), {1, 0, 0, static_cast<int16_t>(i), 1}});
  setUp(d, {five, {}});
  const suite::Bytes before = d.bytes(P);
  // Deleting moves the later entries down by one and lowers the last-entry number. MAP1 to MAP5
  // start in entries 2 to 6. Removing MAP2 from entry 3 moves MAP3, MAP4 and MAP5 to entries 3, 4
  // and 5, and the number drops from 6 to 5. MAP5 is then last, so removing it moves nothing and
  // only lowers the number to 4.
  run(d, "5 MAP2\n5 MAP5\n1\n");
  const suite::Bytes b = d.bytes(P);
  EXPECT_EQ(entryWord(b, 1, HEADER_LAST_WORD), 4);
  auto nameAt = [&b](int32_t e) { return std::string(b.begin() + dir_entry_pos(e), b.begin() + dir_entry_pos(e) + 4); };
  EXPECT_EQ(nameAt(2), "MAP1");
  EXPECT_EQ(nameAt(3), "MAP3");
  EXPECT_EQ(nameAt(4), "MAP4");
  // The old last entries stay beyond L.
  EXPECT_EQ(nameAt(5), "MAP5");
  // Entry 6 was MAP5's first place. The shift copied it down without clearing it, so it must still
  // match the snapshot taken before the session.
  EXPECT_EQ(std::string(b.begin() + dir_entry_pos(6), b.begin() + dir_entry_pos(7)),
            std::string(before.begin() + dir_entry_pos(6), before.begin() + dir_entry_pos(7)));
}

TEST(Commands, OutputOfALongListIsBuffered) {
  TempDir d;
  std::vector<EntrySettings> many;
  for (int i = 0; i < 2000; ++i) many.push_back({"M" + std::to_string(i), {1, 0, 0, 1, 1}});
  setUp(d, {many, {}});
  const Result r = run(d, "4\n1\n");
  // Finding the row of the last map shows that the whole list came out, so the low flush count
  // below is not due to output being cut short.
  EXPECT_NE(r.out.find(listRow("M1999", 1, 0, 1, 1, 1, 0, 0)), std::string::npos);
  EXPECT_LE(r.flushes, 4);  // one before each read and one at the end, not one a record
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

// Damaged catalogs and binary input: the session runs to its end and the catalog is not
// written by commands that write nothing.
TEST(Robustness, DamagedCatalogAndBinaryInput) {
  TempDir d;
  suite::writeProject(d.path(), suite::ProjectSettings{});
  // Three records and 100 bytes more, so the file does not end on a record boundary. The fill is
  // computed from the index, so a failing run can be repeated with the same bytes.
  suite::Bytes b(DIR_RECORD_BYTES * 3 + 100);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>((i * 131 + 7) ^ (i >> 3));
  // The two bytes give 0x20 + 0x01 * 256 = 288 as the last entry. At 16 entries a record that
  // would take 18 records, so the catalog claims far more than the file holds.
  b[HEADER_LAST_OFF] = 0x20;  // L = 288 + high byte
  b[HEADER_LAST_OFF + 1] = 0x01;
  d.write("PROJ.DT", b);
  // LIST, then FIND and DELETE of a name that is not there. None of them may write, which is why
  // the whole file can be compared with the original bytes afterwards.
  std::string input = "4\n3 NOPE\n5 NOPE\n";
  input += std::string(5000, '\xff') + "\n";
  // The explicit length is needed because the text begins with a NUL, which would otherwise make
  // the string empty.
  input += std::string("\x00\x01\x1b[2J\x7f", 6) + "\n";
  // No line chooses FINISH, so the session has to end by running out of input, here in the middle
  // of an overlong number. The end-of-input message checked below confirms that path.
  input += std::string(20000, '9');  // no line end at all
  const Result r = run(d, input);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(d.bytes("PROJ.DT"), b);
  EXPECT_NE(r.out.find("MAP NOT FOUND"), std::string::npos);
  EXPECT_NE(r.out.find("*DELMAP* THIS MAP DOES NOT EXIST"), std::string::npos);
  EXPECT_NE(r.out.find("END OF INPUT FILE ENCOUNTERED"), std::string::npos);
}

}  // namespace
}  // namespace cat::test
