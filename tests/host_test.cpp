// The host of the machine (POSIX, or Windows under Wine): the session lock between two holders,
// reads and writes at offsets with a sync, and a folder that counts as a missing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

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
