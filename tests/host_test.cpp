// The host of the machine (POSIX, or Windows under Wine): the session lock between two holders,
// reads and writes at offsets with a sync, a folder that counts as a missing file, and the rule
// that both machine hosts follow for a write cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/machine_file.h"
#include "platform/stream_console.h"
#include "platform/system_host.h"
#include "session.h"

namespace cat {
namespace {

struct Machine {
  Machine() : sc(in, out, err), host(dir.path(), {}, sc) {}
  test::TempDir dir;
  std::istringstream in;
  std::ostringstream out, err;
  StreamConsole sc;
  SystemHost host;
};

// A file whose OS writes put at most `room` bytes and then fail as scripted.
class ScriptedFile final : public WritableMachineFile {
 public:
  ScriptedFile(int64_t size, size_t room, int64_t failWith, bool cutFails)
      : size(size), room(room), failWith(failWith), cutFails(cutFails) {}
  bool sync(HostErr&) override { return true; }
  int64_t size;
  size_t room;
  int64_t failWith;  // 0: a full disk; -1: an I/O error
  bool cutFails;
  int64_t cutTo = -1;

 private:
  int64_t readSome(uint64_t, uint8_t*, size_t, HostErr&) override { return 0; }
  int64_t writeSome(uint64_t offset, const uint8_t*, size_t n, HostErr& err) override {
    const size_t k = std::min<size_t>(n, std::min<size_t>(room, 100));  // at most 100 bytes a write
    if (k == 0) {
      if (failWith < 0) err = HostErr::Io;
      return failWith;
    }
    room -= k;
    size = std::max<int64_t>(size, static_cast<int64_t>(offset + k));
    return static_cast<int64_t>(k);
  }
  int64_t sizeNow() override { return size; }
  bool cut(uint64_t length, HostErr& err) override {
    cutTo = static_cast<int64_t>(length);
    if (cutFails) {
      err = HostErr::Io;
      return false;
    }
    size = cutTo;
    return true;
  }
};

TEST(WritableMachineFile, AWriteCutShortLeavesNoPartRecordPastTheOldEnd) {
  struct Case {
    const char* what;
    int64_t size;
    uint64_t offset;
    size_t room;
    int64_t failWith;
    bool cutFails;
    HostErr err;
    int64_t cutTo;
  };
  const Case cases[] = {
      {"a full disk after 300 bytes past the end: cut back", 512, 512, 300, 0, false, HostErr::DiskFull, 512},
      {"an I/O error after some bytes: cut back", 512, 512, 200, -1, false, HostErr::Io, 512},
      {"a cut that fails is an I/O error", 512, 512, 300, 0, true, HostErr::Io, 512},
      {"nothing written: nothing to cut", 512, 512, 0, 0, false, HostErr::DiskFull, -1},
      {"within the old end: nothing to cut", 2048, 0, 300, 0, false, HostErr::DiskFull, -1},
  };
  const std::vector<uint8_t> record(512, 0xAA);
  for (const Case& c : cases) {
    ScriptedFile f(c.size, c.room, c.failWith, c.cutFails);
    HostErr err = HostErr::None;
    EXPECT_FALSE(f.write(c.offset, record.data(), record.size(), err)) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
    EXPECT_EQ(f.cutTo, c.cutTo) << c.what;
  }
  ScriptedFile whole(0, 4096, 0, false);
  HostErr err = HostErr::None;
  EXPECT_TRUE(whole.write(0, record.data(), record.size(), err));
  EXPECT_EQ(whole.size, 512);
}

TEST(SystemHost, TheSessionLockHasOneHolderAtATime) {
  Machine m;
  m.dir.write("P.DT", std::string(512, '\0'));
  const std::string path = m.host.resolve("p.dt");
  HostErr err = HostErr::None;
  auto first = m.host.lock(path, err);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(m.host.lock(path, err), nullptr);
  EXPECT_EQ(err, HostErr::Busy);
  // The holder's own file stays readable and writable while the lock is held.
  auto f = m.host.open(path, OpenMode::ReadWrite, false, false, err);
  ASSERT_NE(f, nullptr);
  const uint8_t rec[4] = {1, 2, 3, 4};
  EXPECT_TRUE(f->write(1020, rec, 4, err));
  EXPECT_TRUE(f->sync(err));
  uint8_t back[8] = {};
  EXPECT_EQ(f->read(1018, back, 8, err), 6);  // the write beyond the end made the file 1024 bytes
  EXPECT_EQ(back[2], 1);
  EXPECT_EQ(back[5], 4);
  first.reset();
  EXPECT_NE(m.host.lock(path, err), nullptr);  // free again once its holder let it go
}

TEST(SystemHost, AFolderIsNoFile) {
  Machine m;
  std::filesystem::create_directory(m.dir.at("MAPS"));
  const std::string path = m.host.resolve("maps");
  EXPECT_FALSE(m.host.isFile(path));
  HostErr err = HostErr::None;
  EXPECT_EQ(m.host.open(path, OpenMode::ReadOnly, false, false, err), nullptr);
  EXPECT_EQ(err, HostErr::NotFound);
  EXPECT_EQ(m.host.lock(m.host.resolve("MISSING"), err), nullptr);
  EXPECT_NE(err, HostErr::Busy);
}

}  // namespace
}  // namespace cat
