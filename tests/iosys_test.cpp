// Record files: open, close, exists, rewind, direct, unformatted sequential and text transfers,
// the error report and the program's end.
#include <gtest/gtest.h>

#include "fixture.h"
#include "io/seqcoding.h"

namespace cat {
namespace {

using namespace layout;
using Bytes = std::vector<uint8_t>;

struct Io : test::Env {
  explicit Io(std::vector<std::string> args = {}, const std::string& input = "") : Env(input, std::move(args)) {}
};

OpenOptions direct(const std::string& name, int recl = 512, OpenStatus s = OpenStatus::Unknown) {
  OpenOptions o;
  o.name = name;
  o.access = Access::Direct;
  o.recl = recl;
  o.status = s;
  return o;
}
OpenOptions seqUnf(const std::string& name, OpenStatus s = OpenStatus::Old) {
  OpenOptions o;
  o.name = name;
  o.form = Form::Unformatted;
  o.status = s;
  return o;
}
OpenOptions text(const std::string& name, OpenStatus s = OpenStatus::Old) {
  OpenOptions o;
  o.name = name;
  o.status = s;
  return o;
}

TEST(Direct, RecordsBeyondTheEndAndZeroFill) {
  Io t;
  t.host.file("D")->bytes.assign(4 * 512, 7);
  ASSERT_EQ(t.io.open(3, direct("D")), 0);
  Bytes rec(512, 1);
  EXPECT_EQ(t.io.readDirect(3, 5, rec), -1);
  EXPECT_EQ(rec[0], 1);  // nothing existed, so nothing changed
  EXPECT_EQ(t.io.writeDirect(3, 7, Bytes(100, 9)), 0);
  const Bytes b = t.host.bytes("D");
  ASSERT_EQ(b.size(), 3584u);
  EXPECT_EQ(b[3072 + 99], 9);
  EXPECT_EQ(b[3072 + 100], 0);
  EXPECT_EQ(b[3583], 0);
  EXPECT_EQ(t.io.readDirect(3, 0, rec), 6311);
  Bytes big(513);
  EXPECT_EQ(t.io.readDirect(3, 1, big), 6508);
  EXPECT_EQ(t.io.writeDirect(3, 1, Bytes(513)), 6601);
}

TEST(Direct, PartialLastRecordIsCopiedThenEndOfFile) {
  Io t;
  t.host.file("D")->bytes.assign(600, 5);
  ASSERT_EQ(t.io.open(3, direct("D")), 0);
  Bytes rec(512, 1);
  EXPECT_EQ(t.io.readDirect(3, 2, rec), -1);
  EXPECT_EQ(rec[87], 5);
  EXPECT_EQ(rec[88], 1);
}

TEST(Direct, OneHostCallPerTransfer) {
  Io t;
  ASSERT_EQ(t.io.open(3, direct("D")), 0);
  Bytes rec(512);
  t.host.reads = t.host.writes = 0;
  for (int r = 1; r <= 10; ++r) t.io.writeDirect(3, r, rec);
  for (int r = 1; r <= 10; ++r) t.io.readDirect(3, r, rec);
  EXPECT_EQ(t.host.writes, 10);
  EXPECT_EQ(t.host.reads, 10);
}

// A record whose writes wait for the sync point: read back from memory meanwhile, written there
// after the file's other writes were synced, and synced in turn; naming another record makes
// the sync point at once.
TEST(Direct, ARecordThatWaitsIsWrittenAtTheSyncPointAfterTheOthers) {
  Io t;
  t.host.file("D")->bytes.assign(3 * 512, 'a');
  ASSERT_EQ(t.io.open(3, direct("D")), 0);
  ASSERT_EQ(t.io.deferWrites(3, 1), 0);
  t.host.writes = t.host.syncs = 0;
  EXPECT_EQ(t.io.writeDirect(3, 1, Bytes(512, 'b')), 0);
  EXPECT_EQ(t.io.writeDirect(3, 3, Bytes(512, 'c')), 0);
  EXPECT_EQ(t.host.writes, 1);  // record 3 only
  Bytes rec(512);
  EXPECT_EQ(t.io.readDirect(3, 1, rec), 0);
  EXPECT_EQ(rec, Bytes(512, 'b'));
  EXPECT_EQ(t.host.bytes("D")[0], 'a');
  t.io.syncAll();
  EXPECT_EQ(t.host.writes, 2);
  EXPECT_EQ(t.host.syncs, 2);  // record 3, then record 1
  EXPECT_EQ(t.host.bytes("D")[0], 'b');
  // Only the record that waits written since: one sync.
  EXPECT_EQ(t.io.writeDirect(3, 1, Bytes(512, 'd')), 0);
  t.io.syncAll();
  EXPECT_EQ(t.host.syncs, 3);
  // Another record named while one waits: that one is written and synced first.
  EXPECT_EQ(t.io.writeDirect(3, 1, Bytes(512, 'e')), 0);
  EXPECT_EQ(t.io.deferWrites(3, 0), 0);
  EXPECT_EQ(t.host.bytes("D")[0], 'e');
  EXPECT_EQ(t.host.syncs, 4);
  EXPECT_EQ(t.io.writeDirect(3, 1, Bytes(512, 'f')), 0);  // written at once now
  EXPECT_EQ(t.host.bytes("D")[0], 'f');
}

// A writer's word that only some bytes of a record can differ lets the held copy take just those,
// and is checked: a record that differs elsewhere goes into the copy whole. The copy answers
// reads as the file does either way, a record it holds already is not written, and the stretches
// it tells the directory routines cover every byte that changed.
TEST(Direct, AHeldCopyTakesTheStretchAWriterNamesAndChecksTheRest) {
  Io t;
  t.host.file("D")->bytes.assign(3 * 512, 'a');
  ASSERT_EQ(t.io.open(3, direct("D")), 0);
  t.io.hold(3, 3 * 512);
  t.io.holdNow(3);
  ASSERT_NE(t.io.held(3), nullptr);
  std::vector<HeldFile::Change> changed;
  t.io.takeChanged(3, changed);
  t.host.writes = 0;
  Bytes rec(512, 'a');
  std::fill(rec.begin() + 64, rec.begin() + 96, 'b');
  EXPECT_EQ(t.io.writeDirect(3, 2, rec, 64, 96), 0);  // the writer's word holds
  rec[500] = 'c';
  EXPECT_EQ(t.io.writeDirect(3, 2, rec, 64, 96), 0);  // it does not: byte 500 differs too
  EXPECT_EQ(t.io.writeDirect(3, 2, rec, 0, 0), 0);    // as the file holds it: not written
  EXPECT_EQ(t.host.writes, 2);
  t.io.takeChanged(3, changed);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].from, 512u + 64);
  EXPECT_EQ(changed[0].to, 512u + 96);
  EXPECT_LE(changed[1].from, 512u + 500);
  EXPECT_GT(changed[1].to, 512u + 500);
  EXPECT_EQ(Bytes(t.io.held(3)->begin(), t.io.held(3)->end()), t.host.bytes("D"));
  Bytes back(512);
  EXPECT_EQ(t.io.readDirect(3, 2, back), 0);
  EXPECT_EQ(back, rec);
}

TEST(Sequential, ReadsFramedRecords) {
  Io t;
  t.host.file("S")->bytes = {0x4B, 0x02, 'a', 'b', 0x02, 0x82};
  ASSERT_EQ(t.io.open(4, seqUnf("S")), 0);
  Bytes r;
  EXPECT_EQ(t.io.readSeq(4, r), 0);
  EXPECT_EQ(r, (Bytes{'a', 'b'}));
  EXPECT_EQ(t.io.readSeq(4, r), -1);
  EXPECT_EQ(t.io.readSeq(4, r), 6405);
  t.io.rewind(4);
  Bytes four(4);
  EXPECT_EQ(t.io.readSeqInto(4, four), 6508);
}

TEST(Sequential, DamagedFiles) {
  struct Case {
    Bytes bytes;
    Word status;
  } cases[] = {
      {{}, -1},                                   // empty file
      {{0x4C, 0x00, 0x00}, 6419},                 // bad lead byte
      {{0x4B, 0x02, 'a', 'b', 0x03}, 6419},       // length bytes differ
      {{0x4B, 0x05, 'a'}, -1},                    // record cut short
      {{0x4B}, -1},                               // no end mark
      {{0x4B, 0x90, 0x00}, 6419},                 // no such length byte
  };
  for (const auto& c : cases) {
    Io t;
    t.host.file("S")->bytes = c.bytes;
    ASSERT_EQ(t.io.open(4, seqUnf("S")), 0);
    Bytes r;
    EXPECT_EQ(t.io.readSeq(4, r), c.status);
  }
}

TEST(Sequential, WritesTheSameFramingItReads) {
  Io t;
  ASSERT_EQ(t.io.open(4, seqUnf("S", OpenStatus::New)), 0);
  Bytes big(300);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(t.io.writeSeq(4, big), 0);
  EXPECT_EQ(t.io.writeSeq(4, Bytes{}), 0);
  EXPECT_EQ(t.host.bytes("S"), seq::encodeFile({big, {}}));
  const Bytes f = t.host.bytes("S");
  EXPECT_EQ(f[1], 0x81);
  EXPECT_EQ(f[130], 0x81);
  EXPECT_EQ(f[261], 0x2C);
  t.io.rewind(4);
  Bytes r;
  EXPECT_EQ(t.io.readSeq(4, r), 0);
  EXPECT_EQ(r, big);
  EXPECT_EQ(t.io.readSeq(4, r), 0);
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(t.io.readSeq(4, r), -1);
}

TEST(TextFiles, LinesEndOfFileAndRewind) {
  Io t;
  t.host.file("T")->bytes = {'1', '2', '\r', '\n', '3'};
  ASSERT_EQ(t.io.open(4, text("T")), 0);
  Word v = 0;
  EXPECT_EQ(t.io.readFormatted(4, {I(3)}, {&v}), 0);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(t.io.readFormatted(4, {I(3)}, {&v}), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(t.io.readFormatted(4, {I(3)}, {&v}), -1);
  EXPECT_EQ(t.io.readFormatted(4, {I(3)}, {&v}), 6405);
  EXPECT_EQ(t.io.rewind(4), 0);
  EXPECT_EQ(t.io.readFormatted(4, {I(3)}, {&v}), 0);
  ASSERT_EQ(t.io.open(5 + 3, text("OUT", OpenStatus::New)), 0);
  EXPECT_EQ(t.io.writeFormatted(8, {lit(" A"), nl, lit("B")}, {}), 0);
  const Bytes out = t.host.bytes("OUT");
  EXPECT_EQ(std::string(out.begin(), out.end()), " A\r\nB\r\n");
}

TEST(Open, Statuses) {
  Io t;
  t.host.file("HAVE");
  EXPECT_EQ(t.io.open(3, text("MISSING")), 6416);
  EXPECT_EQ(t.io.open(3, text("HAVE", OpenStatus::New)), 6415);
  OpenOptions scratchNamed = text("X", OpenStatus::Scratch);
  EXPECT_EQ(t.io.open(3, scratchNamed), 6301);
  EXPECT_EQ(t.io.open(3, direct("HAVE", 0)), 6315);
  EXPECT_EQ(t.io.open(3, direct("HAVE", 65531)), 6315);
  EXPECT_EQ(t.io.open(3, direct("NUL.DAT")), 6202);
  EXPECT_EQ(t.io.open(3, direct("HAVE", 65530)), 0);
  EXPECT_EQ(t.io.open(4, direct("have")), 6413);           // names compared ignoring case
  EXPECT_EQ(t.io.open(3, direct("HAVE", 256)), 6209);      // same channel, other settings
  EXPECT_EQ(t.io.open(3, direct("HAVE", 65530)), 0);
  EXPECT_FALSE(t.host.has("MISSING"));
}

TEST(Open, HostFailures) {
  Io t;
  t.host.file("RO")->readOnly = true;
  ASSERT_EQ(t.io.open(3, direct("RO")), 0);  // read-write refused, read-only taken
  EXPECT_EQ(t.io.writeDirect(3, 1, Bytes(4)), 6421);
  EXPECT_EQ(t.io.close(3, Disposition::Delete), 6404);
  EXPECT_TRUE(t.host.has("RO"));

  t.host.diskLimit = 100;
  ASSERT_EQ(t.io.open(4, direct("BIG", 512, OpenStatus::New)), 0);
  EXPECT_EQ(t.io.writeDirect(4, 1, Bytes(4)), 6422);

  t.host.openLimit = t.host.openCount;
  EXPECT_EQ(t.io.open(5 + 4, direct("MORE")), 6417);
}

TEST(Open, ScratchFilesAndClose) {
  Io t;
  OpenOptions s;
  s.status = OpenStatus::Scratch;
  s.access = Access::Direct;
  s.recl = 16;
  ASSERT_EQ(t.io.open(3, s), 0);
  const std::string name = t.io.nameOf(3);
  EXPECT_EQ(name.substr(0, 2), "ZZ");
  EXPECT_EQ(name.size(), 8u);
  EXPECT_TRUE(t.host.has(name));
  EXPECT_EQ(t.io.close(3, Disposition::Keep), 6300);
  EXPECT_EQ(t.io.close(3), 0);
  EXPECT_FALSE(t.host.has(name));
  EXPECT_EQ(t.io.close(3), 0);  // not connected
  EXPECT_EQ(t.io.rewind(3), 0);
  EXPECT_EQ(t.io.rewind(6), 6403);

  t.host.file("GONE");
  ASSERT_EQ(t.io.open(3, text("GONE")), 0);
  t.host.remove("GONE");
  EXPECT_EQ(t.io.close(3, Disposition::Delete), 0);
}

TEST(Open, BlankNamesTakeCommandLineWordsThenAsk) {
  Io t({"  ", "FIRST"}, "\n  \nTYPED\n");
  t.host.file("FIRST");
  t.host.file("TYPED");
  t.io.writeFormatted(6, {lit(" PENDING")}, {});
  EXPECT_EQ(t.io.open(3, text("   ")), 0);
  EXPECT_EQ(t.io.nameOf(3), "FIRST");
  EXPECT_EQ(t.io.open(4, text("")), 0);
  EXPECT_EQ(t.io.nameOf(4), "TYPED");
  const std::string q = "File name missing or blank - please enter file name\r\nUNIT 4? ";
  EXPECT_EQ(t.shown(), "PENDING" + q + q + q);
  EXPECT_TRUE(t.con.outLinePending());

  Io e({}, "");  // no more input: the open fails instead of asking for ever
  EXPECT_EQ(e.io.open(3, text("")), -1);
}

TEST(Open, ImplicitConnectionOfAnInputChannel) {
  Io t({"IN.TXT"});
  t.host.file("IN.TXT")->bytes = {'7', '\n'};
  Word v = 0;
  EXPECT_EQ(t.io.readFormatted(9, {I(2)}, {&v}), 0);
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(t.io.connected(9));
}

TEST(Exists, ConnectedFilesAndDevices) {
  Io t;
  t.host.file("Roads");
  EXPECT_TRUE(t.io.exists("ROADS  "));
  EXPECT_TRUE(t.io.exists("nul.x"));
  EXPECT_TRUE(t.io.exists("PRN"));
  EXPECT_FALSE(t.io.exists("ROADS2"));
  EXPECT_FALSE(t.host.has("ROADS2"));
}

// A device is named by the part before the last full stop, in any case.
TEST(Devices, TheNamesThatStandForThem) {
  const struct {
    const char* name;
    Device dev;
  } cases[] = {
      {"CON", Device::Con},   {"con.", Device::Con},   {"Lpt1.dat", Device::Con}, {"AUX.A", Device::Con},
      {"ERR", Device::Err},   {"nul.x", Device::Nul},  {"NUL.TXT", Device::Nul},  {"CON.", Device::Con},
      {"CON..", Device::None}, {"NUL.A.B", Device::None}, {"A.CON", Device::None}, {"CONX", Device::None},
      {"CO.N", Device::None}, {"CON1", Device::None},  {"LPT1X", Device::None},   {"", Device::None},
      {"N0000000.HD", Device::None}, {".NUL", Device::None}, {"USERS.X", Device::None}, {"LINE", Device::Con},
  };
  for (const auto& c : cases) EXPECT_EQ(deviceOf(c.name), c.dev) << c.name;
}

TEST(Devices, ConsoleAndNull) {
  Io t;
  ASSERT_EQ(t.io.open(3, text("CON")), 0);
  ASSERT_EQ(t.io.open(4, text("nul.txt")), 0);
  t.io.writeFormatted(3, {lit(" ON SCREEN")}, {});
  t.io.writeFormatted(4, {lit(" NOWHERE")}, {});
  EXPECT_EQ(t.shown(), "ON SCREEN");
  Word v = 0;
  EXPECT_EQ(t.io.readFormatted(4, {I(1)}, {&v}), -1);
}

TEST(ErrorReport, BytesOnStandardErrorAndExitStatus) {
  Io t;
  t.host.file("STATE")->bytes = {0x4B, 0x82};
  ASSERT_EQ(t.io.open(55, seqUnf("STATE")), 0);
  t.io.writeFormatted(6, {lit(" BEFORE")}, {});
  Bytes r;
  try {
    t.io.must(t.io.readSeq(55, r), Op::Read, 55);
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  t.io.programEnd(0);
  EXPECT_EQ(t.err.str(), "\r\nrun-time error F6501: READ(STATE)\r\n- end of file encountered\r\n");
  EXPECT_EQ(t.out.str(), "BEFORE\r\n");  // flushed before the report, then the pending line ended
  EXPECT_FALSE(t.io.connected(55));
}

TEST(Stop, AfterAPendingLineAndWithout) {
  Io t;
  t.io.writeFormatted(6, {lit(" X")}, {});
  try {
    t.io.stop();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  t.io.programEnd(0);
  EXPECT_EQ(t.shown(), "X\r\nStop - Program terminated.\r\n\r\n");

  Io u;
  EXPECT_THROW(u.io.stop(), ProgramExit);
  u.io.programEnd(0);
  EXPECT_EQ(u.shown(), "Stop - Program terminated.\r\n");
}

}  // namespace
}  // namespace cat

namespace cat {
namespace {

// A file that is only read is opened for reading first; where that is refused, the open falls
// back as any open does, so that it ends as it always did.
TEST(Open, AFileThatIsOnlyReadIsOpenedForReadingFirst) {
  struct Recording final : Host {
    explicit Recording(Host& inner) : inner(inner) {}
    std::string resolve(const std::string& n) override { return inner.resolve(n); }
    bool isFile(const std::string& p) override { return inner.isFile(p); }
    std::unique_ptr<HostFile> open(const std::string& p, OpenMode m, bool c, bool x, HostErr& e) override {
      modes.push_back(m);
      if (m == OpenMode::ReadOnly && refuseReading) {
        e = HostErr::Access;
        return nullptr;
      }
      return inner.open(p, m, c, x, e);
    }
    HostErr remove(const std::string& p) override { return inner.remove(p); }
    bool syncFolder(const std::string& p) override { return inner.syncFolder(p); }
    std::unique_ptr<HostLock> lock(const std::string& p, HostErr& e) override { return inner.lock(p, e); }
    ConsoleIo& console() override { return inner.console(); }
    const std::vector<std::string>& args() const override { return inner.args(); }
    uint32_t uniqueSeed() const override { return 1; }
    Host& inner;
    std::vector<OpenMode> modes;
    bool refuseReading = false;
  };
  for (bool refused : {false, true}) {
    test::Env e;
    e.host.file("MAP")->bytes = Bytes(512, 5);
    Recording host(e.host);
    host.refuseReading = refused;
    IoSystem io(host, e.con);
    io.onlyReads(10);
    ASSERT_EQ(io.open(10, direct("MAP", 256, OpenStatus::Old)), 0);
    const std::vector<OpenMode> want = refused ? std::vector<OpenMode>{OpenMode::ReadOnly, OpenMode::ReadWrite}
                                               : std::vector<OpenMode>{OpenMode::ReadOnly};
    EXPECT_EQ(host.modes, want) << refused;
    Bytes rec(256);
    EXPECT_EQ(io.readDirect(10, 1, rec), 0);
    EXPECT_EQ(rec, Bytes(256, 5));
    // Other channels: read and write first, as always.
    host.modes.clear();
    ASSERT_EQ(io.open(2, direct("MAP2", 512)), 0);
    EXPECT_EQ(host.modes.front(), OpenMode::ReadWrite);
  }
}

}  // namespace
}  // namespace cat
