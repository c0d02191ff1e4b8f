// Console records, carriage control, the two console states and line reads.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <random>
#include <vector>

#include "fixture.h"

namespace cat {
namespace {

using namespace layout;

struct Fixture : test::Env {
  explicit Fixture(const std::string& input, bool tty = false) : Env(input, {}, tty) {}
};

TEST(ConsoleRecords, LineEndsComeBeforeTheNextRecord) {
  Fixture f("");
  f.io.writeFormatted(6, {lit(" ONE")}, {});
  EXPECT_EQ(f.shown(), "ONE");
  f.io.writeFormatted(6, {lit(" TWO")}, {});
  EXPECT_EQ(f.shown(), "ONE\r\nTWO");
}

TEST(ConsoleRecords, CarriageControlCharacters) {
  struct Case {
    const char* second;
    const char* shown;
  } cases[] = {{" B", "A\r\nB"}, {"0B", "A\r\n\r\nB"}, {"1B", "A\r\n\f\b \rB"}, {"+B", "A\rB"}, {"XB", "A\r\nB"}};
  for (const auto& c : cases) {
    Fixture f("");
    f.io.writeFormatted(6, {lit(" A")}, {});
    f.io.writeFormatted(6, {lit(c.second)}, {});
    EXPECT_EQ(f.shown(), c.shown) << c.second;
  }
  Fixture g("");
  g.io.writeFormatted(6, {lit("0A")}, {});
  EXPECT_EQ(g.shown(), "\r\nA");
}

// A write of several records hands them over in one piece, each shown as it would be alone:
// an empty record is a blank one, and only the last can be a prompt.
TEST(ConsoleRecords, RecordsOfOneWrite) {
  Fixture f("");
  f.io.writeFormatted(6, {lit(" A"), nl, lit("0B"), nl, nl, lit("+C"), nl, lit("1D"), lit(" ? "), noEnd}, {});
  f.io.writeFormatted(6, {lit("0E")}, {});
  EXPECT_EQ(f.shown(), "A\r\n\r\nB\r\n\rC\r\n\f\b \rD ? 0E");

  std::mt19937 rng(3);
  static const std::string kinds[] = {"", " A", "0B", "1C", "+D", "XE", "0", "+", std::string("\0F", 2)};
  for (int n = 0; n < 300; ++n) {
    std::istringstream in1, in2;
    std::ostringstream out1, out2, err1, err2;
    StreamConsole s1(in1, out1, err1), s2(in2, out2, err2);
    Console whole(s1), single(s2);
    for (int w = 0; w < 6; ++w) {
      Built b;
      for (unsigned k = 1 + rng() % 4; k > 0; --k) {
        b.bytes += kinds[rng() % std::size(kinds)];
        b.ends.push_back(static_cast<uint32_t>(b.bytes.size()));
      }
      b.prompt = rng() % 3 == 0;
      whole.writeRecords(b);
      for (size_t i = 0; i < b.size(); ++i) {
        Built one;
        one.bytes = b.record(i);
        one.ends.push_back(static_cast<uint32_t>(one.bytes.size()));
        one.prompt = b.prompt && i + 1 == b.size();
        single.writeRecords(one);
      }
    }
    whole.endLine();
    single.endLine();
    ASSERT_EQ(out1.str(), out2.str()) << n;
  }
}

TEST(ConsoleRecords, PromptFollowedByRecordContinuesTheLine) {
  Fixture f("");
  f.io.writeFormatted(6, {lit(" ASK "), noEnd}, {});
  f.io.writeFormatted(6, {lit(" MORE")}, {});
  EXPECT_EQ(f.shown(), "ASK  MORE");
}

// Records of fixed columns made straight in the console's bytes show as the records built
// apart do: one record and several, empty ones, fields that open a record, after a record, after
// a prompt and first of all.
TEST(ConsoleRecords, ColumnsMadeInPlaceShowAsBuilt) {
  const Layout layouts[] = {
      {lit(" N"), I(5), A(2).times(2)},
      {nl, lit(" "), I(5), lit(" MAPS IN "), A(1).times(4)},
      {nl, nl, lit("0"), I(3), lit(" ? "), noEnd},
      {lit("0A"), nl, nl, lit("+"), I(3), noEnd},
      {I(4), nl, A(2).times(2), lit(" X")},
      {lit(" "), L(1), X(2), I(2), nl, lit("1P"), I(6)},
  };
  const std::array<Word, 8> row{-7, 0x4241, 0x4443, 123, 1, -32768, 99, 5};
  const char* before[] = {"", " A", "?"};  // nothing, a record, a prompt
  for (size_t li = 0; li < std::size(layouts); ++li) {
    for (const char* b : before) {
      Fixture direct(""), built("");
      for (Fixture* f : {&direct, &built}) {
        if (std::string(b) == "?") {
          f->io.writeFormatted(6, {lit(" ?"), noEnd}, {});
        } else if (*b != '\0') {
          f->io.writeFormatted(6, {lit(b)}, {});
        }
      }
      const Prepared& p = layouts[li].prepared();
      ASSERT_TRUE(p.columns);
      ASSERT_TRUE(direct.con.writeColumns(p, row.data()));
      std::vector<Val> values(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(p.fields));
      built.con.writeRecords(build(layouts[li], values));
      for (Fixture* f : {&direct, &built}) f->io.writeFormatted(6, {lit(" END")}, {});
      EXPECT_EQ(direct.shown(), built.shown()) << "layout " << li << " after \"" << b << "\"";
    }
  }
}

TEST(ConsoleRecords, FreeFormRecordsHold79Characters) {
  Fixture f("");
  f.io.writeFree(kDefaultChannel, {std::string(100, 'x')});
  EXPECT_EQ(f.shown(), std::string(79, 'x') + "\r\n" + std::string(21, 'x'));
  Fixture g("");
  g.io.writeFree(kDefaultChannel, {});
  g.io.writeFree(kDefaultChannel, {"AB", "CD"});
  EXPECT_EQ(g.shown(), "\r\nABCD");
}

// Shared state (both sides terminals): after a prompt the typed text stays on its line, the
// next record starts on a new line; a read after a finished record ends that line first.
TEST(ConsoleRead, SharedStateAtATerminal) {
  Fixture f("abc\n", true);
  f.io.writeFormatted(6, {lit(" Q: "), noEnd}, {});
  std::array<Word, 3> w{};
  EXPECT_EQ(f.io.readFormatted(5, {A(1).times(3)}, {&w[0], &w[1], &w[2]}), 0);
  f.io.writeFormatted(6, {nl, lit(" NEXT")}, {});
  EXPECT_EQ(f.shown(), "Q: \r\nNEXT");

  Fixture g("x\n", true);
  g.io.writeFormatted(6, {lit(" DONE")}, {});
  EXPECT_EQ(g.io.readFormatted(5, {A(1)}, {&w[0]}), 0);
  EXPECT_EQ(g.shown(), "DONE\r\n");
}

// Separate states (redirected): a read writes nothing, and a record after a prompt continues
// the prompt's line with its blank shown.
TEST(ConsoleRead, SeparateStatesWhenRedirected) {
  Fixture f("abc\n");
  f.io.writeFormatted(6, {lit(" Q: "), noEnd}, {});
  std::array<Word, 3> w{};
  EXPECT_EQ(f.io.readFormatted(5, {A(1).times(3)}, {&w[0], &w[1], &w[2]}), 0);
  f.io.writeFormatted(6, {lit(" NEXT")}, {});
  EXPECT_EQ(f.shown(), "Q:  NEXT");
}

TEST(ConsoleRead, EndOfInputAndReadingAgain) {
  Fixture f("A\r\n\x1a\r\nB");
  Word w = 0;
  EXPECT_EQ(f.io.readFormatted(5, {A(1)}, {&w}), 0);
  EXPECT_EQ(w, makeWord('A', ' '));
  EXPECT_EQ(f.io.readFormatted(5, {A(1)}, {&w}), -1);  // Ctrl-Z line
  EXPECT_EQ(f.io.readFormatted(5, {A(1)}, {&w}), 0);   // a last line without LF
  EXPECT_EQ(w, makeWord('B', ' '));
  EXPECT_EQ(f.io.readFormatted(5, {A(1)}, {&w}), -1);
  EXPECT_EQ(f.io.readFormatted(5, {A(1)}, {&w}), -1);
}

TEST(ConsoleRead, OverlongAndBinaryLines) {
  const std::string longLine = std::string(200, 'Z') + "\n";
  Fixture tty(longLine, true);
  Word w = 0;
  EXPECT_EQ(tty.io.readFormatted(5, {A(1)}, {&w}), 6407);
  Fixture piped(longLine + std::string("\x01\xff\0q", 4) + "\n");
  EXPECT_EQ(piped.io.readFormatted(5, {A(1)}, {&w}), 0);
  EXPECT_EQ(piped.io.readFormatted(5, {A(1)}, {&w}), 0);
  EXPECT_EQ(w, makeWord(1, ' '));
}

TEST(ConsoleRead, FieldErrors) {
  Fixture f("12X\n99999\nQ\n");
  Word w = 0;
  EXPECT_EQ(f.io.readFormatted(5, {I(5)}, {&w}), 6101);
  EXPECT_EQ(f.io.readFormatted(5, {I(5)}, {&w}), 6100);
  EXPECT_EQ(f.io.readFormatted(5, {L(1)}, {&w}), 6507);
}

// Output is written before the program waits for input, and not before a read that finds its
// line there already (a piped script).
TEST(ConsoleOutput, BufferedUntilAReadWaits) {
  for (const bool waits : {true, false}) {
    Fixture f("x\ny\n");
    f.sc.setInputWaits(waits);
    for (int i = 0; i < 1000; ++i) f.io.writeFormatted(6, {lit(" LINE")}, {});
    EXPECT_EQ(f.sc.flushes(), 0);
    Word w = 0;
    f.io.readFormatted(5, {A(1)}, {&w});
    f.io.writeFormatted(6, {lit(" MORE")}, {});
    f.io.readFormatted(5, {A(1)}, {&w});
    EXPECT_EQ(f.sc.flushes(), waits ? 2 : 0) << waits;
  }
}

}  // namespace
}  // namespace cat
