// catsuite: the suite's files it writes, dump's and check's reports, repair's mends, and its
// command line as a user runs it (exit statuses, open's checks, the writers' refusals, errors that
// name what they are about, failed writes, names no typed word reaches), and the demo's
// transcript.
#include <gtest/gtest.h>

#include <random>

#ifndef _WIN32  // the command-line tests run catsuite through a POSIX shell
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "catalog_repair.h"
#include "catalog_dump.h"
#include "catalog_report.h"
#include "files/format.h"
#include "open_names.h"
#include "text_out.h"
#include "io/coding.h"
#include "platform/stream_console.h"
#include "platform/system_host.h"
#include "scan.h"
#include "session.h"

namespace cat::test {
namespace {

using suite::EntrySettings;
using suite::MapSettings;

// Each character of the command becomes its decimal code in a field of three: '2', blank and 'R'
// give " 50", " 32" and " 82", which after the 'T' and the two characters " 0" make the first 12.
// The 240 characters hold 80 such fields. The fourth field, at offset 12, is "  0", as the command
// has three characters. The line ends at offset 243 with a carriage return and a line feed, 245
// bytes in all.
TEST(Suite, CmdlineRecordLayout) {
  const auto b = suite::cmdlineFile('T', "2 R");
  const std::string s(b.begin(), b.end());
  ASSERT_EQ(s.size(), 1 + 2 + 240 + 2);
  EXPECT_EQ(s.substr(0, 12), "T 0 50 32 82");
  EXPECT_EQ(s.substr(12, 3), "  0");
  EXPECT_EQ(s.substr(243), "\r\n");
}

// The name is cut at its first full stop, not its last, before .IP goes on: A.B.DT gives A.IP. A
// name without a full stop is kept whole, even when the result is longer than 12 characters, as
// ABCDEFGHIJKL.IP is.
TEST(Suite, StateFileName) {
  EXPECT_EQ(suite::stateFileName("ROADS.DT"), "ROADS.IP");
  EXPECT_EQ(suite::stateFileName("A.B.DT"), "A.IP");
  EXPECT_EQ(suite::stateFileName("PROJ"), "PROJ.IP");
  EXPECT_EQ(suite::stateFileName("ABCDEFGHIJKL"), "ABCDEFGHIJKL.IP");
}

// The catalog is written first and the suite's files after it. A project file made anew would be
// empty, so the length of one record is enough to show that the existing one stayed.
TEST(Suite, OpenKeepsAnExistingCatalog) {
  TempDir d;
  d.write("PROJ.DT", suite::directoryFile({{"ROADS", {1}}}));
  suite::writeProject(d.path(), suite::ProjectSettings{});
  EXPECT_EQ(d.bytes("PROJ.DT").size(), size_t{DIR_RECORD_BYTES});
}

// Gives writeDump the full size of the bytes as the length, so the dump describes the file as
// complete. The Report tests compare the returned text in each of the three forms.
std::string dumped(const suite::Bytes& bytes, const std::string& file, report::DumpForm form) {
  std::ostringstream o;
  report::writeDump(o, bytes, bytes.size(), file, form);
  return o.str();
}

// The settings reach the columns by way of the map type. ROADS has type 2 and its item 40 comes
// from the fourth value; LA,KES has type 7 and takes item 10 and itro 20 from the second and
// third. The sixth value, 0x0102, splits into its bytes: low byte 2 under bits, high byte 1 under
// status. The comma inside a name makes the CSV quote it.
TEST(Report, DumpFormats) {
  const auto bytes = suite::directoryFile({{"ROADS", {2, 0, 0, 40, 3}}, {"LA,KES", {7, 10, 20, 0, 4, 0x0102, 9}}});
  const auto dir = report::readDirectory(bytes);
  ASSERT_EQ(dir.maps.size(), 2u);
  EXPECT_EQ(dir.last, 3);
  EXPECT_EQ(dumped(bytes, "PROJ.DT", report::DumpForm::Csv),
            "index,name,bits,status,type,reserved,subj,item,itro,cols,byte\n"
            "2,ROADS,1,0,2,0,3,40,0,0,0\n"
            "3,\"LA,KES\",2,1,7,0,4,10,20,9,0\n");
  const auto j = nlohmann::json::parse(dumped(bytes, "PROJ.DT", report::DumpForm::Json));
  // The bytes of the file name appear only beside a name that could not be shown as it is, so a
  // reader must take fileBytes as optional.
  EXPECT_FALSE(j.contains("fileBytes"));
  // A file name that is not UTF-8: valid JSON all the same, its bytes kept beside it.
  const auto odd = nlohmann::json::parse(dumped(bytes, "P\xff\n.DT", report::DumpForm::Json));
  // The byte FF and the line feed each become a backslash, an x and two hex digits. The six stored
  // bytes 50 FF 0A 2E 44 54 follow in fileBytes, which is the form to use for getting the exact
  // name back.
  EXPECT_EQ(odd["file"], "P\\xFF\\x0A.DT");
  EXPECT_EQ(odd["fileBytes"], "50FF0A2E4454");
  EXPECT_EQ(j["last"], 3);
  EXPECT_EQ(j["maps"][1]["name"], "LA,KES");
  EXPECT_EQ(j["maps"][1]["cols"], 9);
  EXPECT_EQ(dumped(bytes, "PROJ.DT", report::DumpForm::Table),
            "last entry index 3, 2 maps\n"
            "INDEX  NAME             BITS STATUS  TYPE  RESV  SUBJ  ITEM  ITRO  COLS  BYTE\n"
            "    2  ROADS               1      0     2     0     3    40     0     0     0\n"
            "    3  LA,KES              2      1     7     0     4    10    20     9     0\n");
}

// The JSON, written record by record, is what the JSON library writes of the whole document,
// byte for byte: for catalogs of any size and shape, names with quotes, backslashes and bytes
// above 127 among them.
TEST(Report, DumpJsonIsTheLibrarysDocument) {
  // The generator has a fixed seed and mt19937 yields the same sequence everywhere, so a failing
  // round number names the same catalog on each run.
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    std::vector<suite::EntrySettings> maps;
    // From 0 to 39 maps: with the header entry that is at most 40 entries, so the catalogs run
    // from one record without a map to three records.
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      std::string name;
      // Names have 1 to 10 bytes with values from 1 to 255. Zero is left out because a NUL would
      // end the name early.
      for (int k = 1 + static_cast<int>(rng() % 10); k > 0; --k) name.push_back(static_cast<char>(1 + rng() % 255));
      maps.push_back({name, {static_cast<int16_t>(rng()), 0, 0, static_cast<int16_t>(rng()), static_cast<int16_t>(rng())}});
    }
    auto bytes = suite::directoryFile(maps);
    // Rounds 1, 6, 11 and so on get a last entry index from -20 to 59, which may lie below 1 or
    // past the end of the file. The dump must still be valid JSON and agree with what
    // readDirectory makes of such a header.
    if (round % 5 == 1) dir_set_header_last(bytes.data(), static_cast<Word>(rng() % 80) - 20);
    const auto d = report::readDirectory(bytes);
    nlohmann::json list = nlohmann::json::array();
    // The expected document is built from what readDirectory returned, so this test judges the
    // writing and not the reading. The order of the keys here does not matter: the library's
    // default object keeps them sorted, and the dump must come out in that sorted order too.
    for (const auto& m : d.maps)
      list.push_back({{"index", m.index}, {"name", report::printable(m.name)}, {"nameBytes", txt::hex(m.nameBytes)},
                      {"bits", m.bits}, {"status", m.status}, {"type", m.type}, {"reserved", m.reserved},
                      {"subj", m.subj}, {"item", m.item}, {"itro", m.itro}, {"cols", m.cols}, {"byte", m.byte}});
    const nlohmann::json doc{{"file", "P \"1\".DT"}, {"length", d.length}, {"last", d.last}, {"maps", list}};
    // The library's dump(2) indents by two blanks and ends without a line feed, so one is added.
    // Comparing text and not parsed values also catches differences in key order, indentation and
    // escapes.
    EXPECT_EQ(dumped(bytes, "P \"1\".DT", report::DumpForm::Json), doc.dump(2) + "\n") << round;
  }
}

// Names with bytes above 127, as MS-DOS showed them: decoded from code page 437 in every form,
// and in JSON also the stored bytes.
TEST(Report, NamesDecodedFromCodePage437) {
  // The literal is split after \xE1 because a hex escape takes every hex digit that follows, and
  // the E of the name would be read as part of it. The second name holds a real backslash, x, 8
  // and 1; the third holds the single byte 81.
  auto bytes = suite::directoryFile({{"STRA\xE1" "E", {1}}, {"X\\x81", {1}}, {"X\x81", {1}}});
  const auto j = nlohmann::json::parse(dumped(bytes, "P.DT", report::DumpForm::Json));
  EXPECT_EQ(j["maps"][0]["name"], "STRAßE");
  // All 16 bytes of the name field are shown, the zero padding included, so the stored name can be
  // rebuilt from the hex even where the decoded text differs from the bytes.
  EXPECT_EQ(j["maps"][0]["nameBytes"], "53545241E14500000000000000000000");
  EXPECT_EQ(j["maps"][1]["name"], "X\\x81");  // a real backslash stays apart from
  EXPECT_EQ(j["maps"][2]["name"], "Xü");       // the byte 81
  EXPECT_NE(dumped(bytes, "P.DT", report::DumpForm::Csv).find("2,STRAßE,"), std::string::npos);
  EXPECT_NE(dumped(bytes, "P.DT", report::DumpForm::Table).find("    2  STRAßE           "), std::string::npos);
}

// The entries are ROADS 2, ROADSIDE1 3, ROADSIDE2 4, an empty name 5 and LAKES 6. Entry 2 is sound
// and yields no line. The extra byte after the one full record starts a second record, which is
// why entries 17 to 32 are called not whole.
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
  // ROADSIDE1 and ROADSIDE2 share their first eight characters, and both lead to this file once
  // the name is shortened, .HD is added and case is ignored. Entry 4 therefore gets two findings:
  // one for the repeated name and one for the shared file.
  d.write("roadside.hd", suite::mapFile({1, 0, 0, 1, 1}));  // found by 8.3 and case
  d.write("LAKES.HD", suite::mapFile({7, 10, 21, 0, 4}));   // columns changed
  d.write("RIVERS", suite::mapFile({3, 0, 0, 1, 1}));       // not listed
  // A plain text file does not read as a map file, so it must not be listed among the files that
  // the catalog lacks. Only RIVERS is.
  d.write("NOTES", std::string("just text"));
  const auto f = report::check(d.path(), "PROJ.DT");
  // The order is part of the result: first the file's length, then the entries by index, and last
  // the map files that no entry lists.
  const std::vector<std::string> want{
      "PROJ.DT: length 513 is not a multiple of 512: record 2 holds 1 of its 512 bytes, so entries 17 to 32 are not "
      "whole; 'catsuite repair PROJ.DT' mends it (pads the record with zero bytes)",
      "PROJ.DT: entry 4 ROADSIDE2: name repeats entry 3 in its first 8 characters, and FIND and DELETE reach entry 3; "
      "'catsuite remove PROJ.DT --entry 4' removes this one",
      "PROJ.DT: entry 4 ROADSIDE2: leads to the same map file roadside.hd as entry 3 ROADSIDE1; 'catsuite remove "
      "PROJ.DT --entry 4' removes this one",
      "PROJ.DT: entry 5 has an empty name; 'catsuite remove PROJ.DT --entry 5' removes it",
      "PROJ.DT: entry 6 LAKES: map header gives type 7 item 10 subj 4 itro 21, the catalog holds type 7 item 10 "
      "subj 4 itro 20; 'catsuite remove PROJ.DT LAKES' and then 'catsuite add PROJ.DT LAKES' enter it anew",
      "PROJ.DT: RIVERS reads as a map file but the catalog does not list it; 'catsuite add PROJ.DT RIVERS' adds it",
  };
  EXPECT_EQ(f, want);
}

TEST(Report, CheckNamesTheSameMapFileUnderTwoNames) {
  TempDir d;
  d.write("PROJ.DT", suite::directoryFile({{"WELLS", {1}}, {"WELLS.HD", {1}}, {"ROADS", {1}}}));
  d.write("WELLS.HD", suite::mapFile({1}));
  d.write("ROADS", suite::mapFile({1}));
  EXPECT_EQ(report::check(d.path(), "PROJ.DT"),
            (std::vector<std::string>{"PROJ.DT: entry 3 WELLS.HD: leads to the same map file WELLS.HD as entry 2 WELLS; "
                                      "'catsuite remove PROJ.DT --entry 3' removes this one"}));
}

// A damaged catalog, built from maps M02 to M21 in entries 2 to 21 (two records) as ADD leaves
// them.
std::string mapName(int e) {
  // The number in the name is the entry the map takes in an undamaged catalog, so a name found
  // elsewhere after a repair shows how far its entry moved.
  char b[8];
  std::snprintf(b, sizeof b, "M%02d", e);
  return b;
}
// Both ends of the range are included. Maps named in the last argument are left out, for the cases
// where a repair or a removal has lost them.
std::vector<std::string> mapNames(int from, int to, std::vector<int> without = {}) {
  std::vector<std::string> n;
  for (int e = from; e <= to; ++e)
    if (std::find(without.begin(), without.end(), e) == without.end()) n.push_back(mapName(e));
  return n;
}
std::vector<int> mapIndexes(int from, int to) {
  std::vector<int> v;
  for (int e = from; e <= to; ++e) v.push_back(e);
  return v;
}
// With a repeated entry the list holds 21 maps: for 7, entries 2 to 7 hold M02 to M07, entry 8
// holds M07 again, and M08 to M21 follow in entries 9 to 22, so the last entry index is 22. The
// default 0 matches no entry and repeats nothing.
suite::Bytes twentyMaps(int repeated = 0) {
  std::vector<EntrySettings> maps;
  for (int e = 2; e <= 21; ++e) {
    maps.push_back({mapName(e), {1}});
    if (e == repeated) maps.push_back(maps.back());  // a DELETE cut short: one entry moved, not yet the rest
  }
  return suite::directoryFile(maps);
}
// A length beyond the present size makes the file longer, with zero bytes at its end.
// MendsSeveralDamagesAtOnce relies on this to get a partial third record.
suite::Bytes cut(suite::Bytes b, size_t length) {
  b.resize(length);
  return b;
}
// Changes the header's last entry index alone. The entries and the length stay, so the header can
// be made to disagree with what the file holds.
suite::Bytes withLast(suite::Bytes b, int last) {
  dir_set_header_last(b.data(), static_cast<Word>(last));
  return b;
}
// Clears the entries in full, 32 bytes each, names and settings alike. Index 1 is the header, so
// clearing 1 to 16 wipes the whole first record.
suite::Bytes withZeroEntries(suite::Bytes b, std::vector<int> entries) {
  for (int e : entries) std::fill_n(b.begin() + dir_entry_pos(e), DIR_ENTRY_BYTES, 0);
  return b;
}

// What a removal of M03, M04 and M18 from twentyMaps() in one pass leaves when it is cut short
// after record 1: the new entries up to entry 16 (M19 moved down into it), the old ones after it
// (M17 and M19 again, and M18, whose removal was not reached).
suite::Bytes copiesLeft() {
  // Fifteen entries fill record 1 behind the header: M02, M05 to M17 and M19 stand in entries 2 to
  // 16. Record 2 still holds M17 to M21 in entries 17 to 21. Entries 15 and 16 are thus the copies
  // of entries 17 and 19, and a repair that takes them away leaves 18 maps and a last entry index
  // of 19.
  std::vector<EntrySettings> maps;
  for (int e : {2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 17, 18, 19, 20, 21}) maps.push_back({mapName(e), {1}});
  return suite::directoryFile(maps);
}

// The names in entries 2 to L, and whether the file is whole records.
std::vector<std::string> namesIn(const suite::Bytes& b) {
  std::vector<std::string> n;
  for (const auto& m : report::readDirectory(b).maps) n.push_back(m.name);
  return n;
}

// The outcome of a repair called directly, without the command line: its return code, with 0 for
// done and 2 for refused, and the text of its two streams, so that a test can show which of them a
// message went to.
struct Repair {
  int code;
  std::string out, err;
};
// The suite's files of the folder name P.DT as the project file (its header may be too rotted
// to read as a catalog by itself).
void nameProject(const TempDir& d) {
  // Comes after P.DT is written in each test that uses it: writeProject keeps a project file that
  // exists, so the damaged bytes stay as they are and just the suite's files around them are
  // added.
  suite::ProjectSettings spec;
  spec.project = "P.DT";
  suite::writeProject(d.path(), spec);
}
Repair repairOf(const TempDir& d, bool dryRun) {
  std::ostringstream out, err;
  const int code = repair::repair(d.path(), "P.DT", dryRun, false, out, err);
  return {code, out.str(), err.str()};
}

// What an interrupted command or a power loss can leave, through check, repair --dry-run,
// repair, and check again; and repair while a session holds the project.
TEST(Repair, MendsEachDamageAndKeepsEveryReadableMap) {
  // The endings shared by many of check's lines. A finding that ends with this one is mended by
  // repair; one that ends with the remove and add commands built below stays after the repair,
  // since the lost settings can be read only from the map file.
  const std::string mends = "; 'catsuite repair P.DT' mends it";
  auto anew = [](const std::string& n) {
    return "; 'catsuite remove P.DT " + n + "' and then 'catsuite add P.DT " + n + "' enter it anew";
  };
  // Expected just where the last entry index was below 1 and is rebuilt from the entries. Counting
  // up to the last entry that holds a map can bring a deleted one back, and the user is told so.
  // Lowering an index that was too high gives no such note.
  const std::string note =
      "P.DT: note: the last of these entries may be maps deleted earlier (a DELETE leaves the old last entry beyond "
      "the last entry index); 'catsuite dump P.DT' shows them, and DELETE in catmnt removes any that should not be "
      "there\n";
  // Each case is one damaged file with the exact text expected at every stage. The offsets follow
  // from 32-byte entries: a cut at entry 19 plus 10 bytes leaves 18 * 32 + 10 = 586 bytes, of
  // which 586 - 512 = 74 lie in record 2.
  const struct {
    const char* what;
    suite::Bytes file;
    std::vector<std::string> before;  // check's findings
    // The two texts describe the same steps, the first in the conditional. With record 1 all zero,
    // the index is first rebuilt as 21 and then the 15 empty entries 2 to 16 are removed, so the
    // last line reports 21 - 15 = 6.
    std::string dry, repaired;        // the output of repair --dry-run and of repair
    std::vector<std::string> kept;    // the names in entries 2 to L afterwards, in order
    // Not empty where a cut fell inside an entry. Entry 19 keeps the 10 bytes with its name but
    // loses its settings, so the padded entry says type 0 while the map file says type 1. Repair
    // keeps the map and leaves that mismatch to remove and add.
    std::vector<std::string> after;   // check's findings afterwards
  } cases[] = {
      {"nothing to repair", twentyMaps(), {}, "P.DT: nothing to repair\n", "P.DT: nothing to repair\n",
       mapNames(2, 21), {}},
      {"cut at a record boundary", cut(twentyMaps(), DIR_RECORD_BYTES),
       {"P.DT: header last entry index 21 lies beyond the 16 entries of the file's 1 record" + mends +
        " (the last entry index becomes 16, the last entry that holds a map)"},
       "P.DT: header last entry index 21 lies beyond the 16 entries of the file's 1 record: would be lowered to 16, "
       "the last entry that holds a map\nP.DT: last entry index 21 would become 16\n",
       "P.DT: header last entry index 21 lies beyond the 16 entries of the file's 1 record: lowered to 16, the last "
       "entry that holds a map\nP.DT: last entry index 21 becomes 16\n",
       mapNames(2, 16), {}},
      {"cut inside an entry (its name kept)", cut(twentyMaps(), dir_entry_pos(19) + 10),
       {"P.DT: length 586 is not a multiple of 512: record 2 holds 74 of its 512 bytes, so entries 19 to 32 are not "
        "whole" + mends + " (pads the record with zero bytes)",
        "P.DT: entries 20 to 21 are all zero bytes: left by an interrupted command or a power loss" + mends +
            " (removes them)",
        "P.DT: entry 19 M19: map header gives type 1 item 0 subj 0 itro 0, the catalog holds type 0 item 0 subj 0 "
        "itro 0" + anew("M19")},
       "P.DT: record 2 holds 74 of its 512 bytes: would be padded with zero bytes to a whole record, its bytes kept\n"
       "P.DT: entries 20 to 21 are all zero bytes (left by an interrupted command or a power loss): would be removed\n"
       "P.DT: last entry index 21 would become 19\n",
       "P.DT: record 2 holds 74 of its 512 bytes: padded with zero bytes to a whole record, its bytes kept\n"
       "P.DT: entries 20 to 21 are all zero bytes (left by an interrupted command or a power loss): removed\n"
       "P.DT: last entry index 21 becomes 19\n",
       mapNames(2, 19),
       {"P.DT: entry 19 M19: map header gives type 1 item 0 subj 0 itro 0, the catalog holds type 0 item 0 subj 0 "
        "itro 0" + anew("M19")}},
      {"cut inside record 1, after the header", cut(twentyMaps(), dir_entry_pos(4) + 4),
       {"P.DT: length 100 is not a multiple of 512: record 1 holds 100 of its 512 bytes, so entries 4 to 16 are not "
        "whole" + mends + " (pads the record with zero bytes)",
        "P.DT: header last entry index 21 lies beyond the 16 entries of the file's 1 record" + mends +
            " (the last entry index becomes 4, the last entry that holds a map)",
        "P.DT: entry 4 M04: map header gives type 1 item 0 subj 0 itro 0, the catalog holds type 0 item 0 subj 0 "
        "itro 0" + anew("M04")},
       "P.DT: record 1 holds 100 of its 512 bytes: would be padded with zero bytes to a whole record, its bytes kept\n"
       "P.DT: header last entry index 21 lies beyond the 16 entries of the file's 1 record: would be lowered to 4, "
       "the last entry that holds a map\nP.DT: last entry index 21 would become 4\n",
       "P.DT: record 1 holds 100 of its 512 bytes: padded with zero bytes to a whole record, its bytes kept\n"
       "P.DT: header last entry index 21 lies beyond the 16 entries of the file's 1 record: lowered to 4, the last "
       "entry that holds a map\nP.DT: last entry index 21 becomes 4\n",
       mapNames(2, 4),
       {"P.DT: entry 4 M04: map header gives type 1 item 0 subj 0 itro 0, the catalog holds type 0 item 0 subj 0 "
        "itro 0" + anew("M04")}},
      {"L below 1", withLast(twentyMaps(), -3),
       {"P.DT: header last entry index -3 is below 1, while entries 2 to 21 hold maps" + mends +
        " (the last entry index becomes 21, the last entry that holds a map)"},
       "P.DT: header last entry index -3 is below 1: the last entry index would be rebuilt as 21, the last entry that "
       "holds a map\n" + note + "P.DT: last entry index -3 would become 21\n",
       "P.DT: header last entry index -3 is below 1: the last entry index is rebuilt as 21, the last entry that holds "
       "a map\n" + note + "P.DT: last entry index -3 becomes 21\n",
       mapNames(2, 21), {}},
      {"a header record of zeros in front of record 2", withZeroEntries(twentyMaps(), mapIndexes(1, 16)),
       {"P.DT: record 1 is all zero bytes (the header gives last entry index 0), while entries 17 to 21 hold maps" +
            mends + " (the last entry index becomes 21, the last entry that holds a map)",
        "P.DT: entries 2 to 16 are all zero bytes: left by an interrupted command or a power loss" + mends +
            " (removes them)"},
       "P.DT: record 1 is all zero bytes (the header gives last entry index 0): the last entry index would be "
       "rebuilt as 21, the last entry that holds a map\n" + note +
           "P.DT: entries 2 to 16 are all zero bytes (left by an interrupted command or a power loss): would be "
           "removed\nP.DT: last entry index 0 would become 6\n",
       "P.DT: record 1 is all zero bytes (the header gives last entry index 0): the last entry index is rebuilt as "
       "21, the last entry that holds a map\n" + note +
           "P.DT: entries 2 to 16 are all zero bytes (left by an interrupted command or a power loss): removed\n"
           "P.DT: last entry index 0 becomes 6\n",
       mapNames(17, 21), {}},
      {"L past the file", withLast(twentyMaps(), 40),
       {"P.DT: header last entry index 40 lies beyond the 32 entries of the file's 2 records" + mends +
        " (the last entry index becomes 21, the last entry that holds a map)"},
       "P.DT: header last entry index 40 lies beyond the 32 entries of the file's 2 records: would be lowered to 21, "
       "the last entry that holds a map\nP.DT: last entry index 40 would become 21\n",
       "P.DT: header last entry index 40 lies beyond the 32 entries of the file's 2 records: lowered to 21, the last "
       "entry that holds a map\nP.DT: last entry index 40 becomes 21\n",
       mapNames(2, 21), {}},
      {"empty entries inside, one across a record boundary", withZeroEntries(twentyMaps(), {5, 6, 16, 17}),
       {"P.DT: entries 5 to 6 are all zero bytes: left by an interrupted command or a power loss" + mends +
            " (removes them)",
        "P.DT: entries 16 to 17 are all zero bytes: left by an interrupted command or a power loss" + mends +
            " (removes them)"},
       "P.DT: entries 5 to 6 are all zero bytes (left by an interrupted command or a power loss): would be removed\n"
       "P.DT: entries 16 to 17 are all zero bytes (left by an interrupted command or a power loss): would be "
       "removed\nP.DT: last entry index 21 would become 17\n",
       "P.DT: entries 5 to 6 are all zero bytes (left by an interrupted command or a power loss): removed\n"
       "P.DT: entries 16 to 17 are all zero bytes (left by an interrupted command or a power loss): removed\n"
       "P.DT: last entry index 21 becomes 17\n",
       mapNames(2, 21, {5, 6, 16, 17}), {}},
      {"an entry repeated (a DELETE cut short)", twentyMaps(7),
       {"P.DT: entry 8 repeats entry 7 byte for byte: left by an interrupted command" + mends + " (removes it)"},
       "P.DT: entry 8 repeats entry 7 byte for byte (left by an interrupted command): would be removed\n"
       "P.DT: last entry index 22 would become 21\n",
       "P.DT: entry 8 repeats entry 7 byte for byte (left by an interrupted command): removed\n"
       "P.DT: last entry index 22 becomes 21\n",
       mapNames(2, 21), {}},
      {"copies of a removal of several maps in one pass cut short", copiesLeft(),
       {"P.DT: entries 15 to 16 repeat, in their order, entries among 17 to 19 byte for byte: left by a removal of "
        "several maps that was cut short" + mends + " (removes them)"},
       "P.DT: entries 15 to 16 repeat, in their order, entries among 17 to 19 byte for byte (left by a removal of "
       "several maps that was cut short): would be removed\nP.DT: last entry index 21 would become 19\n",
       "P.DT: entries 15 to 16 repeat, in their order, entries among 17 to 19 byte for byte (left by a removal of "
       "several maps that was cut short): removed\nP.DT: last entry index 21 becomes 19\n",
       mapNames(2, 21, {3, 4}), {}},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write("P.DT", c.file);
    nameProject(d);
    // Only the maps that survive get a file. A kept map without one would be reported as not
    // found, and a file for a dropped map would be reported as not listed, and either line would
    // disturb the expected findings.
    for (const std::string& n : c.kept) d.write(n, suite::mapFile({1}));
    EXPECT_EQ(report::check(d.path(), "P.DT"), c.before) << c.what;

    {  // a session holds the project: nothing is printed on standard output, nothing changes
      std::ostringstream none;
      StreamConsole console(std::cin, none, none);
      SystemHost session(d.path(), {}, console);
      HostErr e = HostErr::None;
      // The lock lasts until the end of this block, so the dry run and the repair that follow find
      // the project free. The refusal comes before any look at the damage: the case with nothing
      // to repair returns 2 here as well.
      const auto lock = session.lock(session.resolve("P.DT"), e);
      ASSERT_TRUE(lock) << c.what;
      const Repair r = repairOf(d, false);
      EXPECT_EQ(r.code, 2) << c.what;
      EXPECT_EQ(r.out, "") << c.what;
      EXPECT_EQ(r.err, "catsuite: P.DT: in use by another session; nothing changed\n") << c.what;
      EXPECT_EQ(d.bytes("P.DT"), c.file) << c.what;
    }

    // A dry run succeeds with status 0 even where it finds damage, and the bytes must be the same
    // afterwards. It comes before the real repair so that both start from the same file.
    const Repair dry = repairOf(d, true);
    EXPECT_EQ(dry.code, 0) << c.what;
    EXPECT_EQ(dry.out, c.dry) << c.what;
    EXPECT_EQ(d.bytes("P.DT"), c.file) << c.what;

    const Repair r = repairOf(d, false);
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_EQ(r.out, c.repaired) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    const auto after = d.bytes("P.DT");
    EXPECT_EQ(after.size() % DIR_RECORD_BYTES, 0u) << c.what;
    EXPECT_EQ(namesIn(after), c.kept) << c.what;
    EXPECT_EQ(report::check(d.path(), "P.DT"), c.after) << c.what;
    // A second repair finds nothing more to do, so the mend is complete after one pass. Where a
    // header mismatch remains, it is counted and the user is sent to check's line for the command
    // that settles it.
    EXPECT_EQ(repairOf(d, false).out,
              "P.DT: nothing to repair\n" +
                  std::string(c.after.empty() ? ""
                                              : "P.DT: left for other commands (each named on its line of 'catsuite "
                                                "check P.DT'): 1 header-mismatch\n"))
        << c.what;
    // What a partial record held is kept: the file's bytes up to its old end are as they were,
    // but for the entries moved and the header.
    if (c.file.size() % DIR_RECORD_BYTES != 0 && c.kept.size() + 1 == static_cast<size_t>(report::readDirectory(after).last)) {
      // The first 32 bytes are skipped because the last entry index in the header changes. In the
      // cases that reach this line, the entries dropped lie after the last kept map, so no entry
      // moves and the remaining bytes up to the old end can be compared one by one.
      EXPECT_TRUE(std::equal(c.file.begin() + DIR_ENTRY_BYTES, c.file.end(), after.begin() + DIR_ENTRY_BYTES)) << c.what;
    }
  }
}

// Several damages at once: every map with a readable name that was counted or lies
// beyond a bad last entry index is still there, in order.
TEST(Repair, MendsSeveralDamagesAtOnce) {
  TempDir d;
  // Built from the inside out. M09 is repeated, so M10 to M21 sit one entry higher, in 11 to 22.
  // Clearing entries 20 and 21 loses M19 and M20. The header then says 0. The last step lengthens
  // the file: entry 39 begins at 38 * 32 = 1216, beyond the 1024 bytes of two records, which
  // leaves 192 zero bytes of a third.
  const auto file = cut(withLast(withZeroEntries(twentyMaps(9), {20, 21}), 0), dir_entry_pos(39));
  d.write("P.DT", file);
  nameProject(d);
  // From a rebuilt index of 22, one repeated and two empty entries go, which gives 19. Entries 2
  // to 18 hold M02 to M18 and entry 19 holds M21.
  std::vector<std::string> want = mapNames(2, 18);
  want.push_back(mapName(21));  // the map after the zero entries (M19 and M20 are lost), moved up
  for (const std::string& n : want) d.write(n, suite::mapFile({1}));
  const std::string mends = "; 'catsuite repair P.DT' mends it";
  EXPECT_EQ(report::check(d.path(), "P.DT"),
            (std::vector<std::string>{
                "P.DT: length 1216 is not a multiple of 512: record 3 holds 192 of its 512 bytes, so entries 39 to 48 "
                "are not whole" + mends + " (pads the record with zero bytes)",
                "P.DT: header last entry index 0 is below 1, while entries 2 to 19 and 22 hold maps" + mends +
                    " (the last entry index becomes 22, the last entry that holds a map)",
                "P.DT: entry 10 repeats entry 9 byte for byte: left by an interrupted command" + mends + " (removes it)",
                "P.DT: entries 20 to 21 are all zero bytes: left by an interrupted command or a power loss" + mends +
                    " (removes them)"}));
  const Repair r = repairOf(d, false);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "P.DT: record 3 holds 192 of its 512 bytes: padded with zero bytes to a whole record, its bytes kept\n"
            "P.DT: header last entry index 0 is below 1: the last entry index is rebuilt as 22, the last entry that "
            "holds a map\n"
            "P.DT: note: the last of these entries may be maps deleted earlier (a DELETE leaves the old last entry "
            "beyond the last entry index); 'catsuite dump P.DT' shows them, and DELETE in catmnt removes any that "
            "should not be there\n"
            "P.DT: entry 10 repeats entry 9 byte for byte (left by an interrupted command): removed\n"
            "P.DT: entries 20 to 21 are all zero bytes (left by an interrupted command or a power loss): removed\n"
            "P.DT: last entry index 0 becomes 19\n");
  EXPECT_EQ(namesIn(d.bytes("P.DT")), want);
  // The padded third record stays although entry 19 is the last one in use: repair completes a
  // partial record and does not shorten the file.
  EXPECT_EQ(d.bytes("P.DT").size(), size_t{3 * DIR_RECORD_BYTES});
  EXPECT_EQ(report::check(d.path(), "P.DT"), std::vector<std::string>{});
}

// A project file of 1 to 31 bytes holds no whole header and no map: repair shows the bytes it held
// and writes the empty header that catmnt would initialize, so that catmnt's advice works. One of
// no bytes is a new project: nothing to repair, nothing found.
TEST(Repair, WritesTheEmptyHeaderOverPartOfOne) {
  TempDir d;
  // Twenty bytes are less than the 32 of the header entry, so there is no complete header to mend
  // and no map that could be lost by replacing the file.
  const auto file = cut(twentyMaps(), 20);
  d.write("P.DT", file);
  nameProject(d);
  // Scans the folder again at each call, so the two calls below report the state of the file at
  // that moment: first damaged, then new.
  auto scanned = [&d]() {
    scan::Options o;
    const scan::Report r = scan::scan({d.path()}, o);
    return scan::summary(r);
  };
  EXPECT_EQ(scanned(), "1 catalog in 1 folder: 0 whole, 0 new, 1 damaged, 1 with findings, 0 in use; 1 finding, 0 errors");
  EXPECT_EQ(report::check(d.path(), "P.DT"),
            (std::vector<std::string>{"P.DT: length 20 holds no whole header entry (32 bytes) and no map; 'catsuite "
                                      "repair P.DT' mends it (writes the empty header that catmnt initializes, after "
                                      "showing the bytes it held)"}));
  // The old bytes are printed in hex before they are replaced, so the output is a record of what
  // the file held. The dry run and the repair both begin with this line.
  const std::string held = "P.DT: it held 20 bytes: " + txt::hex(std::string(file.begin(), file.end())) +
                           ", part of a header at most\n";
  const Repair dry = repairOf(d, true);
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out, held + "P.DT: would be replaced by the empty header that catmnt initializes (last entry index 1, no map)\n");
  EXPECT_EQ(d.bytes("P.DT"), file);
  const Repair r = repairOf(d, false);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, held + "P.DT: replaced by the empty header that catmnt initializes (last entry index 1, no map)\n");
  // The result is the same as a catalog built with no maps, which ties repair's empty header to
  // the one that directoryFile writes.
  EXPECT_EQ(d.bytes("P.DT"), suite::directoryFile({}));
  EXPECT_EQ(report::check(d.path(), "P.DT"), std::vector<std::string>{});

  // A file of no bytes must be told apart from one of 1 to 31 bytes. It counts as new and not as
  // damaged, repair leaves it at length zero, and the note from check is not counted among the
  // findings.
  d.write("P.DT", suite::Bytes{});
  EXPECT_EQ(scanned(), "1 catalog in 1 folder: 0 whole, 1 new, 0 damaged, 0 with findings, 0 in use; 0 findings, 0 errors");
  EXPECT_EQ(repairOf(d, false).out, "P.DT: nothing to repair: a new project file, which catmnt initializes at its first start\n");
  EXPECT_EQ(report::check(d.path(), "P.DT"),
            std::vector<std::string>{"P.DT: note: holds no bytes: a new project file, which catmnt initializes at its first start"});
  EXPECT_EQ(d.bytes("P.DT"), suite::Bytes{});
}

#ifndef _WIN32
TEST(Catsuite, CommandLine) {
  TempDir d;
  const std::string tool = CATSUITE_BINARY;
  // std::system returns a wait status, not the exit status. On Linux an exit status of 2 comes
  // back as 2 << 8, which is the form the last check of this test compares with; 0 is the same in
  // both.
  auto sh = [&](const std::string& args) {
    return std::system((tool + " -C " + d.path() + " " + args + " >/dev/null 2>&1").c_str());
  };
  EXPECT_EQ(sh("open ROADS.DT --master MASTER --con-in 5"), 0);
  // The map file has to be there before the session runs, because the command stored in CMDLINE
  // adds ROADS from it.
  EXPECT_EQ(sh("map ROADS --type 2 --items 40 --subj 3"), 0);
  EXPECT_EQ(sh("cmdline --restart T '2 ROADS'"), 0);
  EXPECT_TRUE(d.has("INTRPROC") && d.has("ROADS.IP") && d.has("ROADS.AX") && d.has("MASTER") && d.has("CMDLINE"));
  // The input holds no more than the command to finish. That a map is added nevertheless shows
  // that the command in CMDLINE was carried out first.
  const Result r = run(d, "1\n");
  EXPECT_NE(r.out.find("OK!  MAP ADDED"), std::string::npos);
  EXPECT_EQ(sh("dump ROADS.DT --json"), 0);
  EXPECT_EQ(sh("map X"), 2 << 8);  // the type is required
}

// catsuite in a shell: the exit status, standard output and standard error.
struct Shell {
  // The status taken out of the wait status, so cases compare with plain 0, 1 and 2.
  int code;
  std::string out, err;
};
// catsuite with the arguments as they are.
Shell shell(const std::string& args) {
  // One folder serves all calls in the process, with fixed names for the two streams, so calls
  // must follow one another and not overlap.
  static const TempDir outputs;  // outside the folder, whose files the commands look at
  // The arguments go to the shell as they are written. A case that has a backslash, a blank or an
  // empty name must put its own single quotes around it, and a doubled backslash in the C++
  // literal reaches catsuite as one.
  const std::string cmd = std::string(CATSUITE_BINARY) + " " + args + " >" + outputs.at("o") + " 2>" + outputs.at("e");
  const int st = std::system(cmd.c_str());
  Shell r{WEXITSTATUS(st), str(outputs.bytes("o")), str(outputs.bytes("e"))};
  std::remove(outputs.at("o").c_str());
  std::remove(outputs.at("e").c_str());
  return r;
}
// catsuite in the folder.
Shell catsuite(const TempDir& d, const std::string& args) { return shell("-C " + d.path() + " " + args); }

// Every file of a folder with its bytes.
std::map<std::string, suite::Bytes> filesOf(const TempDir& d) {
  // Comparing two of these maps shows a file created, removed or changed, so one comparison covers
  // the whole folder and not just the file named in a command.
  std::map<std::string, suite::Bytes> f;
  for (const std::string& n : d.names()) f[n] = d.bytes(n);
  return f;
}

TEST(Catsuite, ExitStatuses) {
  TempDir d;
  d.write("GOOD.DT", suite::directoryFile({{"ROADS", {1}}}));
  d.write("ROADS", suite::mapFile({1}));
  d.write("BAD.DT", suite::directoryFile({{"LOST", {1}}}));
  // Status 0 means done, 1 that check had findings, and 2 that the command could not be carried
  // out: a missing file or argument, an unknown option or subcommand, or a value that is not
  // accepted.
  const struct {
    const char* args;
    int code;
  } cases[] = {
      {"check GOOD.DT", 0}, {"check BAD.DT", 1},    {"check MISSING.DT", 2}, {"dump MISSING.DT", 2},
      {"dump", 2},          {"--no-such-option", 2}, {"frobnicate", 2},       {"cmdline --restart X", 2},
      {"--help", 0},        {"--version", 0},       {"repair MISSING.DT", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(catsuite(d, c.args).code, c.code) << c.args;
  EXPECT_EQ(catsuite(d, "--version").out, "catsuite " CATMNT_VERSION "\nLicense: MIT (Expat)\n");
}

// check ends with a summary that does not begin as a finding does (the file's name and a colon).
TEST(Catsuite, CheckEndsWithASummary) {
  TempDir d;
  d.write("GOOD.DT", suite::directoryFile({{"ROADS", {1}}, {"LAKES", {1}}}));
  d.write("ROADS", suite::mapFile({1}));
  d.write("LAKES", suite::mapFile({1}));
  // ROADS and LAKES have files, so LOST alone yields a finding: 3 maps, 1 finding, and exit status
  // 1. The summary must begin with "checked", so that a program taking the lines that start with
  // the file's name gets findings and nothing else.
  d.write("BAD.DT", suite::directoryFile({{"LOST", {1}}, {"ROADS", {1}}, {"LAKES", {1}}}));
  // Without the suite's files nothing tells an empty catalog from any other empty file, so it is
  // refused until --force is given. Then the note is printed, yet the summary counts 0 findings
  // and the status is 0.
  d.write("EMPTY.DT", suite::Bytes{});
  const struct {
    const char* args;
    int code;
    const char *out, *err;
  } cases[] = {
      {"check GOOD.DT", 0, "checked GOOD.DT: 2 maps, 0 findings\n", ""},
      {"check BAD.DT", 1,
       "BAD.DT: entry 2 LOST: map file not found (by name or with .HD); 'catsuite remove BAD.DT --missing' removes the "
       "entry\nchecked BAD.DT: 3 maps, 1 finding\n",
       ""},
      // An empty file that the suite's files do not name reads as no catalog.
      {"check EMPTY.DT", 2, "",
       "catsuite: EMPTY.DT: does not read as a catalog: an empty file; nothing read (--force reads it as a catalog)\n"},
      {"check EMPTY.DT --force", 0,
       "EMPTY.DT: note: holds no bytes: a new project file, which catmnt initializes at its first start\n"
       "checked EMPTY.DT: 0 maps, 0 findings\n",
       ""},
      {"check MISSING.DT", 2, "", "catsuite: MISSING.DT: no such file; nothing read\n"},
  };
  // Both streams are compared in full. Findings and the summary belong on standard output, and a
  // refusal belongs on standard error with nothing on standard output.
  for (const auto& c : cases) {
    const Shell r = catsuite(d, c.args);
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

// open refuses a name that catmnt would refuse or change, naming the argument and what catmnt
// would make of it, before it writes any file.
TEST(Catsuite, OpenChecksEveryNameBeforeWriting) {
  const std::string none = "catsuite: nothing written\n";
  // Checking goes on after the first bad name: the case with 'A B.DT' and a --dir of nine
  // characters gets a line for each. The closing line that nothing was written comes once, after
  // them.
  const struct {
    const char* args;
    std::string err;
  } cases[] = {
      {"open ROADS.DT --master 'C:\\work\\MASTER2'",
       "catsuite: --master 'C:\\work\\MASTER2': catmnt would open 'C \\work\\MASTER2' (a drive letter's colon becomes a "
       "blank: catmnt names no drive, a path beginning with a backslash starts at the root of the current drive)\n" + none},
      {"open ROADS.DT --master '..\\MASTER'",
       "catsuite: --master '..\\MASTER': begins with a full stop, and catmnt refuses such a name (it opens no path "
       "upward)\n" + none},
      {"open ROADS.DT --master SUB/MASTER",
       "catsuite: --master 'SUB/MASTER': catmnt would open 'SUB MASTER' (each character other than a digit, a letter, a "
       "full stop or a backslash becomes a blank)\n" + none},
      {"open .DT", "catsuite: project '.DT': begins with a full stop, and catmnt refuses such a name (it opens no path "
                   "upward)\n" + none},
      {"open ''", "catsuite: project: empty, and catmnt opens no file of an empty name\n" + none},
      {"open 'A B.DT' --dir 123456789",
       "catsuite: project 'A B.DT': catmnt would open 'A' (a blank ends the name)\n"
       "catsuite: --dir '123456789': longer than its field of 8 characters: catmnt would read '12345678'\n" + none},
      {"open ROADS.DT --aux -AUX",
       "catsuite: --aux '-AUX': begins with '-', which catmnt does not keep in a file name, so it refuses the name\n" + none},
      {"open ROADS.DT --aux ABCDEFGHIJKL --aux2 X",
       "catsuite: --aux 'ABCDEFGHIJKL': fills its field of 12 characters and runs on into the field after it: catmnt "
       "would open 'ABCDEFGHIJKLX'\n" + none},
      {"open ROADS.DT --aux2 ABCDEFGHIJKLM",
       "catsuite: --aux2 'ABCDEFGHIJKLM': longer than its field of 12 characters: catmnt would read 'ABCDEFGHIJKL'\n" +
           none},
      {"open LONGPROJECT.DT",
       "catsuite: the auxiliary file name made from the project's, 'LONGPROJECT.AX': longer than its field of 12 "
       "characters: catmnt would read 'LONGPROJECT.'; give one with --aux\n" + none},
      {"open ABCDEFGHIJKLMNOPQRSTUVWXYZ --aux A.AX",
       "catsuite: project 'ABCDEFGHIJKLMNOPQRSTUVWXYZ': longer than its field of 25 characters: catmnt would read "
       "'ABCDEFGHIJKLMNOPQRSTUVWXY'\n" + none},
      {"open ROADS.DT --state-master A:M",
       "catsuite: --state-master 'A:M': catmnt would open 'A M' (a drive letter's colon becomes a blank: catmnt names no "
       "drive, a path beginning with a backslash starts at the root of the current drive)\n" + none},
      {"open ROADS.DT --master 'NOSUCH\\MASTER'", "<folder>"},
  };
  for (const auto& c : cases) {
    TempDir d;
    const Shell r = catsuite(d, c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    // The marker stands for a message that contains the path of the temporary folder, which is
    // known only once the case runs.
    if (c.err == "<folder>") {
      EXPECT_EQ(r.err, "catsuite: NOSUCH\\MASTER: cannot be written: its folder " + d.path() +
                           "/NOSUCH does not exist; nothing written\n");
    } else {
      EXPECT_EQ(r.err, c.err) << c.args;
    }
    EXPECT_EQ(d.names(), std::vector<std::string>{}) << c.args;  // nothing written
  }
  // An empty answer means that the name is accepted. A leading backslash is a path from the root,
  // unlike the drive letter's colon in the first case, which is refused.
  EXPECT_EQ(suite::nameProblem("--master", "\\WORK\\MASTER", 25, true), "");  // the root of the current drive
}

// open prints what it wrote and what it kept; names with backslashes lead into folders.
TEST(Catsuite, OpenTellsEachFile) {
  TempDir d;
  // open does not create folders; the case with NOSUCH above is refused for that reason. The
  // folder is therefore made before the name leads into it.
  std::filesystem::create_directory(d.at("SUB"));
  const Shell first = catsuite(d, "open ROADS.DT --master 'SUB\\MASTER'");
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out,
            "wrote INTRPROC\nwrote ROADS.IP\ncreated ROADS.DT (empty)\ncreated ROADS.AX (empty)\ncreated "
            "SUB\\MASTER (empty)\n");
  EXPECT_TRUE(d.has("SUB/MASTER"));
  // Takes the place of the empty project file from the first run, so the second run has real
  // contents to keep and the comparison at the end can tell a kept catalog from a new one.
  d.write("ROADS.DT", suite::directoryFile({{"ROADS", {1}}}));
  // INTRPROC and the state file are written again at each run, since they carry the settings given
  // on the command line. The project, auxiliary and MASTER files hold data and are created only
  // where they are absent.
  const Shell again = catsuite(d, "open ROADS.DT --master 'SUB\\MASTER' --map-count 1");
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out,
            "wrote INTRPROC\nwrote ROADS.IP\nkept ROADS.DT as it was\nkept ROADS.AX as it was\nkept SUB\\MASTER as it "
            "was\n");
  EXPECT_EQ(d.bytes("ROADS.DT"), suite::directoryFile({{"ROADS", {1}}}));
}

// open and catalog take the session lock of an existing project file: a live session keeps its
// state file and its catalog.
TEST(Catsuite, OpenAndCatalogWaitForNoSession) {
  TempDir d;
  ASSERT_EQ(catsuite(d, "open ROADS.DT").code, 0);
  const auto state = d.bytes("ROADS.IP"), intrproc = d.bytes("INTRPROC");
  const int fd = ::open(d.at("ROADS.DT").c_str(), O_RDONLY);
  // The test takes the lock itself and so stands in for a live session. A read-only descriptor is
  // enough for flock, and closing it releases the lock, so both commands have to run before the
  // close.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const Shell r = catsuite(d, "open ROADS.DT --map-count 9");
  // --force allows writing over a file but does not pass over the lock, so this is refused just as
  // open is.
  const Shell catalog = catsuite(d, "catalog ROADS.DT 3 --force");
  ::close(fd);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "catsuite: ROADS.DT: in use by another session; nothing written\n");
  EXPECT_EQ(d.bytes("ROADS.IP"), state);
  EXPECT_EQ(d.bytes("INTRPROC"), intrproc);
  EXPECT_EQ(catalog.code, 2);
  EXPECT_EQ(catalog.err, "catsuite: ROADS.DT: in use by another session; nothing written\n");
  // open had created the file empty, and a catalog of 3 maps would have filled a record. Length
  // zero shows that nothing of it was written.
  EXPECT_EQ(d.bytes("ROADS.DT").size(), 0u);
  // The same command as the refused one now succeeds, and the changed state file shows that its
  // map count was something that would have been written, so the comparison under the lock was a
  // real one.
  EXPECT_EQ(catsuite(d, "open ROADS.DT --map-count 9").code, 0);  // once the session has ended
  EXPECT_NE(d.bytes("ROADS.IP"), state);
}

// map, maps and catalog write over an existing file only with --force; without it nothing is
// written at all.
TEST(Catsuite, OverwritesOnlyWithForce) {
  // An existing file is found regardless of case: "map roads" stops at ROADS, and with --force it
  // writes into ROADS and does not leave a second file named roads. That is why both cases expect
  // the same single name.
  const struct {
    const char* args;
    const char* existing;  // a file there before, found as catmnt finds names
    const char* err;
    std::vector<std::string> written;  // with --force
  } cases[] = {
      {"map ROADS --type 2", "ROADS", "catsuite: ROADS exists; nothing written (--force overwrites)\n", {"ROADS"}},
      {"map roads --type 2", "ROADS", "catsuite: roads exists; nothing written (--force overwrites)\n", {"ROADS"}},
      {"catalog P.DT 3", "P.DT", "catsuite: P.DT exists; nothing written (--force overwrites)\n", {"P.DT"}},
      {"maps N 3", "N0000001", "catsuite: N0000001 exists; nothing written (--force overwrites)\n",
       {"N0000000", "N0000001", "N0000002"}},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write(c.existing, std::string("old"));
    const Shell r = catsuite(d, c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(d.names(), std::vector<std::string>{c.existing}) << c.args;
    EXPECT_EQ(str(d.bytes(c.existing)), "old") << c.args;
    const Shell forced = catsuite(d, std::string(c.args) + " --force");
    EXPECT_EQ(forced.code, 0) << c.args << forced.err;
    EXPECT_EQ(d.names(), c.written) << c.args;
    // The old contents were three bytes, so a length of at least 512 shows that the file was
    // written anew.
    for (const std::string& n : c.written) EXPECT_GE(d.bytes(n).size(), 512u) << c.args << " " << n;
  }
  // The names are looked up before the first is written: N0000000 and N0000001 would be free, yet
  // neither appears. The message names the first file in the way and counts the others.
  TempDir d;  // maps refuses all when one of them is there
  d.write("N0000002", std::string("old"));
  EXPECT_EQ(catsuite(d, "maps N 4").err, "catsuite: N0000002 exists; nothing written (--force overwrites)\n");
  d.write("N0000003", std::string("old"));
  EXPECT_EQ(catsuite(d, "maps N 4").err,
            "catsuite: N0000002 exists (and 1 more of the files); nothing written (--force overwrites)\n");
  EXPECT_EQ(d.names(), (std::vector<std::string>{"N0000002", "N0000003"}));
}

// Only catalogs are written: every writer on a map file, the suite's own files and a text file is
// refused in one line (exit 2) and every byte of the folder stays; the readers say the same.
TEST(Catsuite, WritesAndReadsOnlyCatalogs) {
  TempDir d;
  ASSERT_EQ(catsuite(d, "open P.DT --master MASTER").code, 0);
  d.write("P.DT", suite::directoryFile({{"ROADS", {2}}}));
  d.write("ROADS", suite::mapFile({2}));
  // Zero bytes in place of the empty file, so the auxiliary file has contents that could be
  // damaged. It is refused for its role in the project and not for what it holds.
  d.write("P.AX", suite::Bytes(512, 0));
  d.write("NOTES", std::string("a text file\n"));
  ASSERT_EQ(catsuite(d, "cmdline --restart T '4'").code, 0);
  const auto before = filesOf(d);
  // A file refused for its contents may be taken with --force, as a rotted catalog can look like
  // something else. The messages for the suite's own files have no such offer.
  const std::string nothing = "; nothing written (--force takes it as a damaged catalog that the suite's files do not name)\n";
  const struct {
    const char* file;
    std::string why;  // what the writers say after "catsuite: FILE: "
    bool forced;      // --force takes it (a file that is none of the suite's own)
  } files[] = {
      {"ROADS", "does not read as a catalog: a map file (its header gives map type 2)" + nothing, true},
      {"NOTES", "does not read as a catalog: a text file" + nothing, true},
      {"INTRPROC", "the suite's inter-process file INTRPROC, never a catalog; nothing written\n", false},
      {"P.IP", "the project's state file P.IP, never a catalog; nothing written\n", false},
      {"P.AX", "the project's auxiliary file P.AX, never a catalog; nothing written\n", false},
      {"CMDLINE", "the suite's command-line file CMDLINE, never a catalog; nothing written\n", false},
  };
  // Seven writers run on each of six files. The dry run of repair is among them, so even a command
  // that would write nothing must refuse before it describes any mend.
  for (const auto& f : files)
    for (const char* writer : {"repair %", "repair % --dry-run", "add % ROADS", "add % --all", "remove % ROADS",
                               "remove % --missing", "remove % --entry 2"}) {
      std::string args = writer;
      // Puts the file name in place of the one % in the command, so the same list of writers
      // serves for every file.
      args.replace(args.find('%'), 1, f.file);
      const Shell r = catsuite(d, args);
      EXPECT_EQ(r.code, 2) << args;
      EXPECT_EQ(r.out, "") << args;
      EXPECT_EQ(r.err, std::string("catsuite: ") + f.file + ": " + f.why) << args;
      if (!f.forced) {  // the suite's own files are never catalogs, --force or not
        EXPECT_EQ(catsuite(d, args + " --force").err, std::string("catsuite: ") + f.file + ": " + f.why) << args;
      }
      // Comes after the forced run as well, so it also covers what --force might have done to the
      // suite's own files.
      EXPECT_EQ(filesOf(d), before) << args;
    }
  for (const char* reader : {"check", "dump"}) {
    const Shell r = catsuite(d, std::string(reader) + " ROADS");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "catsuite: ROADS: does not read as a catalog: a map file (its header gives map type 2); nothing read "
                     "(--force reads it as a catalog)\n");
    // Forced, both readers take the map file as a catalog. dump ends with 0, for it just shows
    // what the bytes give, while check ends with 1 because the map file has findings when it is
    // read that way.
    EXPECT_EQ(catsuite(d, std::string(reader) + " ROADS --force").code, std::string(reader) == "dump" ? 0 : 1);
  }
  EXPECT_EQ(filesOf(d), before);
}

// open refuses a project file or MASTER name that names one of the suite's own files, and
// cmdline waits for no session: each writes nothing.
TEST(Catsuite, OpenAndCmdlineKeepTheSuitesFiles) {
  // A clash of roles, not of spelling: the name is compared with the files that this very open
  // would use, and without regard to case, as cmdline for CMDLINE shows. Writing would otherwise
  // make one file serve as both catalog and something else.
  const struct {
    const char* args;
    const char* err;
  } cases[] = {
      {"open ROADS.IP --master MASTER", "the project file 'ROADS.IP' names the project's state file ROADS.IP, which is never a catalog"},
      {"open INTRPROC", "the project file 'INTRPROC' names the suite's inter-process file INTRPROC, which is never a catalog"},
      {"open P.DT --master P.DT", "the project file 'P.DT' names the MASTER file as well"},
      {"open P.DT --master cmdline", "the MASTER file 'cmdline' names the suite's command-line file CMDLINE, which is never a catalog"},
      {"open P.DT --aux P.DT", "the project file 'P.DT' names the project's auxiliary file P.DT, which is never a catalog"},
      {"open P.DT --master P.IP", "the MASTER file 'P.IP' names the project's state file P.IP, which is never a catalog"},
  };
  for (const auto& c : cases) {
    TempDir d;
    const Shell r = catsuite(d, c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(r.err, std::string("catsuite: ") + c.err + "\ncatsuite: nothing written\n") << c.args;
    EXPECT_EQ(d.names(), std::vector<std::string>{}) << c.args;
  }
  TempDir d;
  ASSERT_EQ(catsuite(d, "open ROADS.DT").code, 0);
  const int fd = ::open(d.at("ROADS.DT").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // CMDLINE is not the locked file; the lock is on the project file. The command is refused all
  // the same, and it must leave no CMDLINE behind. After the close the same command goes through.
  const Shell held = catsuite(d, "cmdline '2 ROADS'");
  ::close(fd);
  EXPECT_EQ(held.code, 2);
  EXPECT_EQ(held.err, "catsuite: ROADS.DT: in use by another session; CMDLINE not written\n");
  EXPECT_FALSE(d.has("CMDLINE"));
  EXPECT_EQ(catsuite(d, "cmdline '2 ROADS'").code, 0);
  EXPECT_TRUE(d.has("CMDLINE"));
}

// Each error names what it is about, and no read ever waits (a FIFO, a device, /proc).
TEST(Catsuite, ErrorsNameWhatTheyAreAbout) {
  TempDir d;
  std::filesystem::create_directory(d.at("FOLDER.DT"));
  // Opening a FIFO for reading normally blocks until a writer comes. No writer ever does here, so
  // a command that opened it before looking at its kind would hang this test.
  ASSERT_EQ(::mkfifo(d.at("FIFO.DT").c_str(), 0644), 0);
  d.write("FILE", std::string("x"));
  const struct {
    std::string args;
    std::string err;
  } cases[] = {
      {"check FOLDER.DT", "catsuite: FOLDER.DT: a folder, not a regular file; nothing read\n"},
      {"check FIFO.DT", "catsuite: FIFO.DT: a FIFO, not a regular file; nothing read\n"},
      {"dump /dev/null", "catsuite: /dev/null: a character device, not a regular file; nothing read\n"},
      {"check '\\PROC\\SELF\\STATUS'", "catsuite: \\PROC\\SELF\\STATUS: a file of a pseudo file system (the system's own view, no data); nothing read\n"},
      {"repair NOPE.DT", "catsuite: NOPE.DT: no such file; nothing written\n"},
      {"-C " + d.at("NOWHERE") + " check P.DT", "catsuite: -C " + d.at("NOWHERE") + ": no such folder\n"},
      {"-C " + d.at("FILE") + " check P.DT", "catsuite: -C " + d.at("FILE") + ": a regular file, not a folder\n"},
      {"frob", "catsuite: unknown subcommand 'frob'; the subcommands are: open, map, maps, catalog, cmdline, dump, check, repair, "
               "add, remove, scan\nRun with --help for more information.\n"},
      {"scan . --jobs 0", "catsuite: --jobs: Value 0 not in range 1 to 1024\nRun with --help for more information.\n"},
  };
  for (const auto& c : cases) {
    // These cases name a working folder of their own, which must not follow the -C that
    // catsuite(d, ...) puts in front.
    const bool own = c.args.rfind("-C ", 0) == 0;  // a case with its own working folder
    const Shell r = own ? shell(c.args) : catsuite(d, c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
  // A file that may not be read: its reason (run unprivileged, as root reads every file).
  d.write("LOCKED.DT", suite::directoryFile({}));
  std::filesystem::permissions(d.at("LOCKED.DT"), std::filesystem::perms::none);
  // Root is not held back by file permissions, so under root the command runs as user 65534 by way
  // of setpriv. Its standard error is joined to the pipe because the message to be read is written
  // there.
  if (::geteuid() == 0) {
    const std::string cmd = "setpriv --reuid=65534 --regid=65534 --clear-groups " + std::string(CATSUITE_BINARY) + " -C " +
                            d.path() + " check LOCKED.DT 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256] = {};
    const char* got = std::fgets(line, sizeof line, p);
    const int st = ::pclose(p);
    // setpriv names itself in its own error, so a first line with that word means that the user
    // could not be changed and catsuite never ran. The test is then skipped; without this, an
    // environment with fewer rights would count as a failure.
    if (got != nullptr && std::string(line).find("setpriv") != std::string::npos) {
      GTEST_SKIP() << "no unprivileged user to read as (" << line << ")";
    }
    EXPECT_EQ(WEXITSTATUS(st), 2);
    EXPECT_EQ(std::string(line), "catsuite: LOCKED.DT: cannot be read: Permission denied; nothing read\n");
  } else {
    EXPECT_EQ(catsuite(d, "check LOCKED.DT").err, "catsuite: LOCKED.DT: cannot be read: Permission denied; nothing read\n");
  }
}

// A write of the output that fails ends every subcommand with exit status 2 and a line on
// standard error: a full device, a closed descriptor.
TEST(Catsuite, AFailedWriteIsAnError) {
  TempDir d;
  ASSERT_EQ(catsuite(d, "open P.DT").code, 0);
  d.write("P.DT", suite::directoryFile({{"ROADS", {2}}}));
  for (const char* args : {"dump P.DT --json", "check P.DT", "scan .", "--help", "--version"}) {
    // Two ways for output to fail: /dev/full accepts the open and refuses each write for lack of
    // space, while >&- starts catsuite with no descriptor 1 at all. The reason shown in the
    // message must be the system's own for each.
    for (const std::pair<const char*, const char*>& to : {std::pair{">/dev/full", "No space left on device"},
                                                         std::pair{">&-", "Bad file descriptor"}}) {
      const std::string cmd = "cd " + d.path() + " && " + CATSUITE_BINARY + " " + args + " " + to.first + " 2>" + d.at("err");
      const int st = std::system(cmd.c_str());
      EXPECT_EQ(WEXITSTATUS(st), 2) << args << to.first;
      EXPECT_EQ(str(d.bytes("err")), std::string("catsuite: standard output: cannot be written (") + to.second + ")\n")
          << args << to.first;
    }
  }
  // With standard output closed, no file that catsuite opens takes its place.
  const auto before = d.bytes("P.DT");
  // POSIX gives a newly opened file the lowest free descriptor, and with standard output closed
  // that is 1. A project file that got this number would receive the lines that repair prints. The
  // status of 2 and the unchanged bytes show that this does not happen.
  EXPECT_EQ(WEXITSTATUS(std::system((std::string(CATSUITE_BINARY) + " -C " + d.path() + " repair P.DT >&- 2>/dev/null").c_str())), 2);
  EXPECT_EQ(d.bytes("P.DT"), before);
}

// A directory file whose entries hold these names as they are (16 bytes each, type 2).
suite::Bytes withNames(const std::vector<std::string>& names) {
  // Makes maps with a placeholder name first and then overwrites the name fields, so the header,
  // the count and the settings are those of a proper catalog while the names may hold any bytes,
  // NULs included.
  std::vector<EntrySettings> e;
  for (size_t i = 0; i < names.size(); ++i) e.push_back({"X", {2}});
  auto b = suite::directoryFile(e);
  for (size_t i = 0; i < names.size(); ++i) {
    uint8_t* at = &b[dir_entry_pos(static_cast<int>(i) + DIR_FIRST_MAP)];
    // Clears the placeholder before the copy, so what follows a shorter name is zero. A name must
    // have at most 16 bytes: the copy goes by its length, and a longer one would run into the
    // settings of the entry.
    std::fill_n(at, ENTRY_NAME_BYTES, 0);
    std::copy(names[i].begin(), names[i].end(), at);
  }
  return b;
}

// check judges each name as a typed word reaches it: entries that no word READIN and GTWORD make
// can find (FNDMAP compares 8 characters as UNPKCH gives them), map files whose names no typed
// name opens, an entry whose 10 stored characters begin a longer file's name; repair clears the
// stray bytes after a name's first NUL where that alone makes it reachable (so FIND finds it
// again), remove --entry takes the others away, add --all and map say why they cannot add a file.
TEST(Catsuite, NamesNoTypedWordReaches) {
  TempDir d;
  suite::writeProject(d.path(), suite::ProjectSettings{});
  // Names with a NUL inside are built with an explicit length, as the literal alone would end at
  // the first NUL. Entry 3 has a blank after its NULs and can be cleared. Entry 4 has an X after
  // the NUL and would, once cleared, be the same as entry 5, so it has to stay as it is.
  d.write("PROJ.DT", withNames({"ROADS", std::string("M000\0\0 \0", 8), std::string("LAKES\0X", 7), "LAKES", "lower",
                                "A B", "A\x80" "B", "ROADSIDE12"}));
  // The files decide which entries also get a missing-file finding: A B, AÇB and ROADSIDE12 have
  // none here. The last four names are of files that no entry leads to, each unreachable for a
  // different reason.
  for (const char* f : {"ROADS", "M000", "LAKES", "lower", "ROADSIDE123", "CAF\xC3\x89", "B\\C", "LLLLLLLLLLLLLLLLLLLL"})
    d.write(f, suite::mapFile({2}));
  const std::string mend = "; 'catsuite remove PROJ.DT --entry ";
  // Findings go by entry first and by unlisted file after that. Each gives a command that settles
  // it where one exists; for a file that no typed name can open, renaming it is the one way, so no
  // command is offered.
  const std::vector<std::string> before{
      "PROJ.DT: entry 3 M000: cannot be reached by name: a byte that is not NUL follows the first NUL among its first "
      "8 characters; 'catsuite repair PROJ.DT' mends it (clears those bytes)",
      "PROJ.DT: entry 4 LAKES: cannot be reached by name: a byte that is not NUL follows the first NUL among its first 8 "
      "characters, and cleared, the name would repeat entry 5, so repair leaves it" + mend + "4' removes this one",
      "PROJ.DT: entry 5 LAKES: leads to the same map file LAKES as entry 4 LAKES" + mend + "5' removes this one",
      "PROJ.DT: entry 6 lower: cannot be reached by name (typed, its characters become the word 'LOWER')" + mend + "6' removes it",
      "PROJ.DT: entry 7 A B: cannot be reached by name (typed, its characters become the word 'A')" + mend + "7' removes it",
      "PROJ.DT: entry 7 A B: map file not found (by name or with .HD); 'catsuite remove PROJ.DT --missing' removes the entry",
      "PROJ.DT: entry 8 AÇB: cannot be reached by name (a byte of 128 or more stands in the second place of a pair of its "
      "first 8 characters, and the unpacking that FIND and DELETE compare with changes such a pair)" + mend + "8' removes it",
      "PROJ.DT: entry 8 AÇB: map file not found (by name or with .HD); 'catsuite remove PROJ.DT --missing' removes the entry",
      "PROJ.DT: entry 9 ROADSIDE12: map file not found (by name or with .HD); the file ROADSIDE123 begins with its 10 "
      "stored characters (ADD keeps 10 characters of a longer typed name): renamed ROADSIDE12, it is found again, or "
      "'catsuite remove PROJ.DT --missing' removes the entry",
      "PROJ.DT: B\\C reads as a map file, but no typed name reaches it: a backslash separates folders in catmnt's names; "
      "for its name catmnt opens 'B\\C'; the file must be renamed to be added",
      "PROJ.DT: CAF\xC3\x89 reads as a map file, but no typed name reaches it: each character other than a digit, a letter, a "
      "full stop or a backslash becomes a blank; for its name catmnt opens 'CA'; the file must be renamed to be added",
      "PROJ.DT: LLLLLLLLLLLLLLLLLLLL reads as a map file, but no typed name reaches it: longer than the 12 characters of a "
      "typed name; catmnt opens no file for its name; the file must be renamed to be added",
      "PROJ.DT: ROADSIDE123 reads as a map file, but no typed name reaches it: typed, ROADSIDE123 is entry 9 ROADSIDE12 in "
      "the first 8 characters, which ADD compares; the file must be renamed to be added",
  };
  EXPECT_EQ(report::check(d.path(), "PROJ.DT"), before);
  EXPECT_NE(run(d, "3 M000\n1\n").out.find("MAP NOT FOUND"), std::string::npos);  // no typed word finds it

  // The status is 0 although entry 4 keeps its stray bytes: repair says why it left them and which
  // command removes the entry. The hex in each line shows the eight bytes that are compared, so
  // M000 reads 4D303030 and then 00002000.
  const Shell repaired = catsuite(d, "repair PROJ.DT");
  EXPECT_EQ(repaired.code, 0) << repaired.err;
  EXPECT_EQ(repaired.out,
            "PROJ.DT: entry 3 M000: the bytes after the first NUL of its name (4D30303000002000) cleared, which makes the "
            "name reachable\n"
            "PROJ.DT: entry 4 LAKES: the bytes after the first NUL of its name (4C414B4553005800) left as they are: "
            "cleared, the name would repeat entry 5; 'catsuite remove PROJ.DT --entry 4' removes the entry\n");
  EXPECT_NE(run(d, "3 M000\n1\n").out.find("M000"), std::string::npos);  // found now
  EXPECT_EQ(run(d, "3 M000\n1\n").out.find("MAP NOT FOUND"), std::string::npos);

  // Status 1 tells that some files were not added. Even in a dry run each refused file gets its
  // line and its reason, and the files that entries already lead to, such as ROADS and M000, are
  // not mentioned.
  const Shell all = catsuite(d, "add PROJ.DT --all --dry-run");
  EXPECT_EQ(all.code, 1);
  EXPECT_EQ(all.out,
            "B\\C: not added: no typed name reaches it: a backslash separates folders in catmnt's names; for its name catmnt "
            "opens 'B\\C'; the file must be renamed to be added\n"
            "CAF\xC3\x89: not added: no typed name reaches it: each character other than a digit, a letter, a full stop or a "
            "backslash becomes a blank; for its name catmnt opens 'CA'; the file must be renamed to be added\n"
            "LLLLLLLLLLLLLLLLLLLL: not added: no typed name reaches it: longer than the 12 characters of a typed name; catmnt "
            "opens no file for its name; the file must be renamed to be added\n"
            "ROADSIDE123: refused: the catalog already holds ROADSIDE12 (entry 9), the same in its first 8 characters\n");
  const Shell map = catsuite(d, "map 'A B' --type 2");
  EXPECT_EQ(map.code, 2);
  EXPECT_EQ(map.err, "catsuite: map 'A B': no typed name reaches it: typed, it becomes the word 'A'; for its name catmnt "
                     "opens 'A'; ADD could never add it; nothing written\n");

  // All the numbers refer to the entries as they stand before the command, so taking out entry 4
  // does not change what 6, 7 and 8 mean. The removals are reported by index and not in the order
  // typed. Entry 99 is refused and makes the status 1, but does not stop the others.
  const Shell removed = catsuite(d, "remove PROJ.DT --entry 8 --entry 4 --entry 6 --entry 7 --entry 99");
  EXPECT_EQ(removed.code, 1);
  EXPECT_EQ(removed.out,
            "entry 99: refused: the catalog's entries are 2 to 9\n"
            "LAKES: removed (entry 4)\nlower: removed (entry 6)\nA B: removed (entry 7)\nAÇB: removed (entry 8)\n");
  // Entries 2, 3, 5 and 9 remain and move together in their old order. Of the two LAKES it is the
  // one without stray bytes that is left, so the name can be typed again.
  EXPECT_EQ(namesIn(d.bytes("PROJ.DT")), (std::vector<std::string>{"ROADS", "M000", "LAKES", "ROADSIDE12"}));
}

TEST(Catsuite, DumpWarnsOfAFileThatIsNoDirectoryFile) {
  TempDir d;
  auto bytes = suite::directoryFile({{"ROADS", {1}}});
  d.write("OK.DT", bytes);
  // The same bytes are changed step by step, so the order of the writes matters. One extra byte
  // gives ODD.DT; LOW.DT keeps that byte and gets index 0, which is why two warnings are expected
  // for it.
  bytes.push_back(0);
  d.write("ODD.DT", bytes);
  dir_set_header_last(bytes.data(), 0);
  d.write("LOW.DT", bytes);
  // Removing the extra byte leaves one whole record of 16 entries, so index 17 is the first that
  // lies beyond it and the warning about the length must not appear.
  dir_set_header_last(bytes.data(), 17);
  bytes.pop_back();
  d.write("HIGH.DT", bytes);
  const struct {
    const char* file;
    const char* warning;
  } cases[] = {
      {"OK.DT", ""},
      {"ODD.DT", "catsuite: warning: ODD.DT: length 513 is not a multiple of 512; not a directory file as catmnt writes them\n"},
      // A header too rotted for the rule: shown only when the user says that it is a catalog.
      {"LOW.DT --force", "catsuite: warning: LOW.DT: length 513 is not a multiple of 512; not a directory file as catmnt writes them\n"
                 "catsuite: warning: LOW.DT: header last entry index 0 is below 1; not a directory file as catmnt writes them\n"},
      {"HIGH.DT", "catsuite: warning: HIGH.DT: header last entry index 17 lies beyond the 1 records of the file; not a "
                  "directory file as catmnt writes them\n"},
  };
  for (const auto& c : cases) {
    const Shell r = catsuite(d, std::string("dump ") + c.file);
    // A warning does not change the status, and it goes to standard error, so the dump on standard
    // output stays usable by another program.
    EXPECT_EQ(r.code, 0) << c.file;
    EXPECT_EQ(r.err, c.warning) << c.file;
    EXPECT_NE(r.out.find("last entry index"), std::string::npos) << c.file;  // what it holds is still shown
  }
  // Index 0 is outside the range from 1 to 32767 that a header must have, so the file is not read
  // without --force. Index 17 in HIGH.DT is within that range, so that file is read and merely
  // warned about.
  const Shell low = catsuite(d, "dump LOW.DT");
  EXPECT_EQ(low.code, 2);
  EXPECT_EQ(low.out, "");
  EXPECT_EQ(low.err, "catsuite: LOW.DT: does not read as a catalog: its first 32 bytes are no directory header (all zero "
                     "bytes but a last entry index from 1 to 32767); nothing read (--force reads it as a catalog)\n");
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
  suite::writeProject(d.path(), suite::ProjectSettings{});
  d.write("ROADS", suite::mapFile({2, 0, 0, 40, 3}));
  // Each argument after the program is one line typed at a prompt. The 5 has no name with it, so
  // the session asks for one and takes ROADS as the answer; the transcript has to show both
  // prompts.
  const std::string cmd = "cd " + d.path() + " && bash " SOURCE_DIR "/scripts/transcript " CATMNT_BINARY
                          " '2 ROADS' 5 ROADS 1 >" + d.at("t");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string menu = "\r\n      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  \r\n? ";
  // The expected text is the whole session from start to end: no maps at first, one after the ADD,
  // none after the DELETE. The last count is used without its first two characters, directly after
  // the line end that follows the echoed ROADS.
  EXPECT_EQ(str(d.bytes("t")),
            announce("PROJ.DT", "PROJ") + count(0, "PROJ.DT", false) + menu + "2 ROADS\r\nTYPE IS     2  # OF ITEMS    40 "
            "# OF SUBJ     3\r\nOK!  MAP ADDED" + count(1, "PROJ.DT", false) + menu + "5\r\nENTER MAP NAME  \r\n? ROADS\r\n" +
            std::string(count(0, "PROJ.DT", false)).substr(2) + menu + "1\r\n\r\n");
}

#endif

}  // namespace
}  // namespace cat::test
