// One session per project, syncs where they are needed, and the real disk: a write refused by a
// file-size limit, and piped imports and deletes killed at random moments.
#ifndef _WIN32  // a second process, file-size limits and kills are POSIX's
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include "catalog/catmnt.h"
#include "memproject.h"
#include "platform/stream_console.h"
#include "support/fault_host.h"
#include "hosts/mem_host.h"
#include "session.h"

namespace cat::test {
namespace {

#ifndef _WIN32
// Holds an flock() on a file, as another session would.
struct OtherSession {
  explicit OtherSession(const std::string& path) : fd(::open(path.c_str(), O_RDONLY)) {
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherSession() { ::close(fd); }
  int fd;
};

bool lockedByOthers(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return busy;
}

TEST(SessionLock, ASecondSessionIsRefusedAndTouchesNothing) {
  TempDir d;
  suite::writeProject(d.path(), suite::ProjectSettings{});  // an empty project file: start-up would initialize it
  d.write("CMDLINE", suite::cmdlineFile('T', "4"));
  d.write("ROADS", suite::mapFile({2, 0, 0, 40, 3}));
  const auto namesBefore = d.names();
  {
    OtherSession other(d.at("PROJ.DT"));
    const Result r = run(d, "2 ROADS\n1\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "catmnt: project file PROJ.DT is in use by another session\r\n");
    EXPECT_EQ(d.names(), namesBefore);  // CMDLINE stays for the next run
    EXPECT_TRUE(d.bytes("PROJ.DT").empty());
    EXPECT_TRUE(lockedByOthers(d.at("PROJ.DT")));  // the holder keeps its lock

    // Reading the catalog does not wait for the lock.
    const std::string dump = std::string(CATSUITE_BINARY) + " -C " + d.path() + " dump PROJ.DT >/dev/null 2>&1";
    EXPECT_EQ(std::system(dump.c_str()), 0);
  }
  // Once the other session has ended, the project is free again, and no lock file is left.
  const Result r = run(d, "1\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(d.has("CMDLINE"));
  EXPECT_FALSE(lockedByOthers(d.at("PROJ.DT")));
  EXPECT_EQ(d.names().size(), namesBefore.size() - 1);
}

#endif

TEST(SessionLock, HeldFromStartUpToTheEnd) {
  // A console that looks at the lock whenever the program reads a line.
  struct Probe final : ConsoleIo {
    explicit Probe(ConsoleIo& c) : c(c) {}
    LineRead readLine(std::string& line, size_t keep, const std::function<void()>& beforeWait) override {
      held = held && m->locked.count("PROJ.DT") != 0;
      return c.readLine(line, keep, beforeWait);
    }
    void writeOut(std::string_view b) override { c.writeOut(b); }
    size_t pendingOut() const override { return c.pendingOut(); }
    void writeErr(const std::string& b) override { c.writeErr(b); }
    void flush() override { c.flush(); }
    bool inIsTerminal() const override { return false; }
    bool outIsTerminal() const override { return false; }
    ConsoleIo& c;
    MemHost* m = nullptr;
    bool held = true;
  };
  std::istringstream in("4\n3 M01\n1\n");
  std::ostringstream out, err;
  StreamConsole console(in, out, err);
  Probe probe(console);
  MemHost mem(probe);
  probe.m = &mem;
  for (const auto& [name, bytes] : project(catalogOf(2), {}).files) mem.file(name)->bytes = bytes;
  EXPECT_EQ(CATMNT(mem), 0);
  EXPECT_TRUE(probe.held);
  EXPECT_TRUE(mem.locked.empty());  // and dropped at the end
}

// A piped import: map files N0, N1, ... and the script that adds them.
struct Import {
  explicit Import(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string name = "N" + std::to_string(i);
      maps.emplace_back(name, MapSettings{2, 0, 0, 1, 1});
      input += "2 " + name + "\n";
    }
    input += "1\n";
  }
  std::vector<std::pair<std::string, MapSettings>> maps;
  std::string input;
};

// Syncs: none per command while the piped input is already there; before each wait for input
// after a command has written; always at the end. Each of those sync points syncs the entries'
// records, then the header record written after them.
TEST(Durability, SyncsBeforeWaitingAndAtTheEnd) {
  struct Case {
    bool waits;
    int adds;
    int syncs;
  };
  // Two files are written: start-up initializes MASTER (synced at once), the ADDs write the
  // project file (entries in record 2 and beyond, two syncs a sync point).
  for (const Case c : {Case{false, 40, 3}, Case{true, 5, 11}}) {
    const Import imp(c.adds);
    std::istringstream in(imp.input);
    std::ostringstream out, err;
    StreamConsole console(in, out, err);
    console.setInputWaits(c.waits);
    MemHost mem(console);
    for (const auto& [name, bytes] : project(catalogOf(20), imp.maps).files) mem.file(name)->bytes = bytes;
    EXPECT_EQ(CATMNT(mem), 0);
    EXPECT_EQ(entriesOf(mem.bytes(kProject)).size(), static_cast<size_t>(20 + c.adds));
    EXPECT_EQ(mem.syncs, c.syncs) << c.waits;
  }
}

// What the console shows has reached the disk: every piece of a piped import's output leaves
// only after the project file's writes were synced (a sync per 64 KiB of output, no more), and
// the removal of CMDLINE is made durable before anything else is synced.
TEST(Durability, OutputLeavesOnlyAfterTheWritesItReports) {
  struct Probe final : ConsoleIo {
    explicit Probe(StreamConsole& c) : c(c) {}
    LineRead readLine(std::string& line, size_t keep, const std::function<void()>& beforeWait) override {
      return c.readLine(line, keep, beforeWait);
    }
    void writeOut(std::string_view b) override { c.writeOut(b); }
    size_t pendingOut() const override { return c.pendingOut(); }
    void writeErr(const std::string& b) override { c.writeErr(b); }
    void flush() override {
      if (c.pendingOut() != 0) unsyncedAtFlush.push_back(fault->unsyncedWrites());
      c.flush();
    }
    bool inIsTerminal() const override { return false; }
    bool outIsTerminal() const override { return false; }
    StreamConsole& c;
    FaultHost* fault = nullptr;
    std::vector<size_t> unsyncedAtFlush;
  };
  const Import imp(2000);
  std::istringstream in(imp.input);
  std::ostringstream out, err;
  StreamConsole console(in, out, err);
  Probe probe(console);
  MemHost mem(probe);
  for (const auto& [name, bytes] : project({}, imp.maps).files) mem.file(name)->bytes = bytes;
  mem.file("CMDLINE")->bytes = suite::cmdlineFile('T', "");
  FaultHost fault(mem);
  probe.fault = &fault;
  EXPECT_EQ(CATMNT(fault), 0);
  probe.flush();
  EXPECT_EQ(entriesOf(mem.bytes(kProject)).size(), 2000u);
  const size_t bytesOut = out.str().size();
  ASSERT_GE(probe.unsyncedAtFlush.size(), bytesOut / (64 * 1024));
  for (size_t u : probe.unsyncedAtFlush) EXPECT_EQ(u, 0u);
  // Syncs: the initialization of MASTER and of the project file, then the project file's two
  // (its entries, then its header record) for each piece of output and at the end.
  EXPECT_LE(mem.syncs, static_cast<int>(2 + 2 * (1 + bytesOut / (64 * 1024))));
  EXPECT_FALSE(mem.has("CMDLINE"));
  EXPECT_EQ(mem.folderSyncs, 1);
}

#ifndef _WIN32
// catmnt as a child process in the folder, standard input from a file.
pid_t spawn(const TempDir& d, const std::string& inputFile, long fileSizeLimit = -1) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(d.path().c_str()) != 0) ::_exit(127);
    const int in = ::open(inputFile.c_str(), O_RDONLY);
    const int out = ::open("session.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open("session.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (fileSizeLimit >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &rl);
    }
    ::execl(CATMNT_BINARY, "catmnt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

int waitFor(pid_t pid) {
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

TEST(Durability, AWriteBeyondTheFileSizeLimitIsReportedAndChangesNothing) {
  TempDir d;
  suite::writeProject(d.path(), suite::ProjectSettings{});
  const Bytes catalog = catalogOf(15);  // one record: the 16th map needs a second
  d.write("PROJ.DT", catalog);
  d.write("NEW", suite::mapFile({2, 0, 0, 40, 3}));
  d.write("input", std::string("2 NEW\n1\n"));
  EXPECT_EQ(waitFor(spawn(d, d.at("input"), 600)), 1);
  EXPECT_EQ(str(d.bytes("session.err")), "\r\nrun-time error F6422: WRITE(PROJ.DT)\r\n- disk full\r\n");
  const std::string out = str(d.bytes("session.out"));
  EXPECT_NE(out.find("*GETMAP*  ERROR 6422 WRITING RECORD    2 TO CHANNEL     2"), std::string::npos) << out;
  EXPECT_EQ(out.find("OK!  MAP ADDED"), std::string::npos);
  EXPECT_EQ(d.bytes("PROJ.DT"), catalog);
}

std::string nameOf(const Entry& e) {
  std::string n(e.begin(), e.begin() + ENTRY_NAME_BYTES);
  return n.substr(0, n.find('\0'));
}

// Piped imports and piped deletes killed at random moments: every catalog that is left holds
// every map it held before but those deleted, with at most one entry repeated right after itself.
TEST(Durability, KilledAtRandomMomentsNothingIsLost) {
  std::mt19937 rng(20261224);
  int kills = 0;
  for (int round = 0; round < 32; ++round) {
    TempDir d;
    suite::writeProject(d.path(), suite::ProjectSettings{});
    const bool import = round % 2 == 0;
    const int maps = import ? 40 : 300;
    const Bytes catalog = catalogOf(maps);
    d.write("PROJ.DT", catalog);
    std::vector<std::string> before;
    for (const Entry& e : entriesOf(catalog)) before.push_back(nameOf(e));
    std::string script;
    std::vector<std::vector<std::string>> allowed{before};  // the catalog after each command
    if (import) {
      for (int i = 0; i < 300; ++i) {
        const std::string n = "N" + std::to_string(1000 + i);
        d.write(n, suite::mapFile({2, 0, 0, static_cast<int16_t>(i), 1}));
        script += "2 " + n + "\n";
        allowed.push_back(allowed.back());
        allowed.back().push_back(n);
      }
    } else {
      std::vector<std::string> order = before;
      std::shuffle(order.begin(), order.end(), rng);
      for (int i = 0; i < 150; ++i) {
        script += "5 " + order[static_cast<size_t>(i)] + "\n";
        allowed.push_back(allowed.back());
        auto& cur = allowed.back();
        cur.erase(std::find(cur.begin(), cur.end(), order[static_cast<size_t>(i)]));
      }
    }
    script += "1\n";
    d.write("input", script);
    const pid_t pid = spawn(d, d.at("input"));
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(rng)));
    ::kill(pid, SIGKILL);
    if (waitFor(pid) == -SIGKILL) ++kills;

    const std::string where = std::string(import ? "import" : "deletes") + " round " + std::to_string(round);
    std::vector<std::string> got;
    for (const Entry& e : withoutResidue(entriesOf(d.bytes("PROJ.DT")), where)) got.push_back(nameOf(e));
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), got), allowed.end()) << where;
    // The maps that were there keep their entries byte for byte.
    const auto now = entriesOf(d.bytes("PROJ.DT"));
    for (const Entry& e : entriesOf(catalog)) {
      const bool kept = std::find(now.begin(), now.end(), e) != now.end();
      const bool deleted = std::find(got.begin(), got.end(), nameOf(e)) == got.end();
      EXPECT_TRUE(kept || deleted) << where << ": " << nameOf(e);
    }
  }
  std::printf("killed %d of 32 sessions before they ended\n", kills);
  EXPECT_GT(kills, 8);  // the moments are spread over the sessions' run time
}

#endif

}  // namespace
}  // namespace cat::test
