// The suite's own files byte for byte: a known INTRPROC, state file and CMDLINE written out by
// hand, compared with what catsuite writes, and read back by start-up's own readers, so that
// the writer and the reader cannot drift together.
#include <gtest/gtest.h>

#include <string>

#include "files/opnfil.h"
#include "fixture.h"
#include "startup/rdintr.h"
#include "startup/state.h"
#include "startup/suite_format.h"
#include "suitefiles.h"
#include "text/status.h"

namespace cat::test {
namespace {

using Bytes = suite::Bytes;

template <size_t N>
std::string lit(const char (&s)[N]) {
  return std::string(s, N - 1);
}
std::string zeros(size_t n) { return std::string(n, '\0'); }
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

suite::ProjectSettings known() {
  suite::ProjectSettings s;
  s.project = "P.DT";
  s.master = "M.DT";
  s.dir = "W";
  s.carried = 3;
  s.conIn = 5;
  s.masterCount = 7;
  s.mapCount = 9;
  s.names = {1, 2};
  s.stateProject = "Q.DT";
  return s;
}

// The five path records: MASTER path and carried word (52 bytes), project (50), working
// directory (16), auxiliary file (24), second auxiliary file (24).
std::string paths(const std::string& project) {
  return lit("\x34" "M\0.\0D\0T\0") + zeros(42) + lit("\x03\0" "\x34") +  //
         lit("\x32") + project + zeros(42) + lit("\x32") +                 //
         lit("\x10" "W\0") + zeros(14) + lit("\x10") +                     //
         lit("\x18" "P\0.\0A\0X\0") + zeros(16) + lit("\x18") +            //
         lit("\x18") + zeros(24) + lit("\x18");
}

const std::string kIntrproc = lit("\x4b") + paths(lit("P\0.\0D\0T\0")) + lit("\x82");

const std::string kStateFile =
    lit("\x4b") +
    lit("\x02\0\0\x02") +                                       // 1
    lit("\x06" "\x02\0" "\x01\0" "\x02\0" "\x06") +             // 2: the names list, 2 names
    lit("\x0c\0\0\0\0" "\x05\0") + zeros(6) + lit("\x0c") +     // 3: console input channel 5
    lit("\x22") + zeros(34) + lit("\x22") +                     // 4
    lit("\x02\0\0\x02") +                                       // 5
    lit("\x81") + zeros(128) + lit("\x81\x04") + zeros(4) + lit("\x04") +                  // 6
    lit("\x81") + zeros(128) + lit("\x81\x81") + zeros(128) + lit("\x81\x08") + zeros(8) + lit("\x08") +  // 7
    lit("\x10") + zeros(16) + lit("\x10") +                     // 8
    paths(lit("Q\0.\0D\0T\0")) +                                // 9 to 13
    lit("\x04" "\x07\0" "\x09\0" "\x04") +                      // 14: MASTER map count 7, map count 9
    lit("\x14") + zeros(20) + lit("\x14") +                     // 15
    lit("\x50") + zeros(80) + lit("\x50") +                     // 16
    lit("\x81") + zeros(128) + lit("\x81\x2c") + zeros(44) + lit("\x2c") +  // 17
    lit("\x82");

std::string codes(const std::string& typed) {
  std::string s;
  for (size_t i = 0; i < 80; ++i) {
    const std::string f = std::to_string(i < typed.size() ? static_cast<uint8_t>(typed[i]) : 0);
    s += std::string(3 - f.size(), ' ') + f;
  }
  return s;
}

TEST(SuiteFormat, WritersWriteTheKnownBytes) {
  EXPECT_EQ(suite::intrprocFile(known()), bytes(kIntrproc));
  EXPECT_EQ(suite::stateFile(known()), bytes(kStateFile));
  std::string cmdline = "T 0 50 32 82";  // the flag, the unused 0, the codes of "2 R"
  for (int i = 0; i < 77; ++i) cmdline += "  0";
  ASSERT_EQ(codes("2 R"), cmdline.substr(3));
  EXPECT_EQ(suite::cmdlineFile('T', "2 R"), bytes(cmdline + "\r\n"));
  EXPECT_EQ(suite::cmdlineFile(' ', ""), bytes("  0" + codes("") + "\r\n"));  // a blank flag, no line
}

TEST(SuiteFormat, StartUpReadsTheKnownBytes) {
  Env e;
  e.host.file("INTRPROC")->bytes = bytes(kIntrproc);
  e.host.file("P.IP")->bytes = bytes(kStateFile);
  cat::Run run(e.io);
  RDINTR(run);
  EXPECT_EQ(textOf(run.paths.master), "M.DT");
  EXPECT_EQ(run.paths.carried, 3);
  EXPECT_EQ(textOf(run.paths.project), "Q.DT");  // the state file's path records come last
  EXPECT_EQ(textOf(run.paths.dir), "W");
  EXPECT_EQ(textOf(run.table.aux()), "P.AX");
  EXPECT_EQ(textOf(run.table.aux2()), "");
  EXPECT_EQ(run.names.words[0], 2);
  EXPECT_EQ(run.names.words[1], 1);
  EXPECT_EQ(run.names.words[2], 2);
  EXPECT_EQ(run.in.conIn, 5);
  EXPECT_EQ(run.counts.master, 7);
  EXPECT_EQ(run.counts.maps, 9);

  e.host.file("CMDLINE")->bytes = bytes("T 0 50 32 82" + codes("2 R").substr(9) + "\r\n");
  std::array<Word, 25> name{};
  setText(name, "CMDLINE");
  Word status = 0;
  OPNFIL(e.io, 50, name, 1, 0, 0, status);
  ASSERT_EQ(status, 0);
  Word restart = 0, unused = 9;
  std::array<Word, suitefmt::kCmdCodes> line{};
  std::vector<Word*> dests{&restart, &unused};
  for (Word& w : line) dests.push_back(&w);
  EXPECT_EQ(e.io.readFormatted(50, suitefmt::cmdlineLayout(), dests), st::kOk);
  EXPECT_EQ(lowByte(restart), 1);
  EXPECT_EQ(unused, 0);
  EXPECT_EQ(line[0], '2');
  EXPECT_EQ(line[1], ' ');
  EXPECT_EQ(line[2], 'R');
  EXPECT_EQ(line[3], 0);
}

}  // namespace
}  // namespace cat::test
