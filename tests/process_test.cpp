// catmnt as a process on real descriptors and a real disk: standard input or output closed, output
// to a full device, a feeder that writes half a line and waits, a folder as input, and a CMDLINE
// in a folder that the user may not write.
#ifndef _WIN32  // descriptors, fork and user ids are POSIX's
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "files/format.h"
#include "session.h"

namespace cat::test {
namespace {

// A project of three maps, M000 to M002, with their map files and a map file NEW.
void threeMaps(const TempDir& d) {
  suite::writeProject(d.path(), suite::ProjectSettings{});
  std::vector<suite::EntrySettings> e;
  for (const char* n : {"M000", "M001", "M002"}) {
    e.push_back({n, {2, 0, 0, 4, 1}});
    d.write(n, suite::mapFile({2, 0, 0, 4, 1}));
  }
  d.write("PROJ.DT", suite::directoryFile(e));
  d.write("NEW", suite::mapFile({2, 0, 0, 9, 1}));
}

// Runs catmnt in the folder; `setup` runs in the child before the program starts (it arranges
// descriptors 0 to 2 and may end the child with a status of its own). Returns the exit status.
int runChild(const TempDir& d, const std::function<void()>& setup, const std::string& binary = CATMNT_BINARY) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(d.path().c_str()) != 0) ::_exit(127);
    setup();
    ::execl(binary.c_str(), "catmnt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

// Puts the file opened with the flags at the descriptor.
void openAt(int fd, const char* path, int flags) {
  const int got = ::open(path, flags, 0644);
  if (got < 0) ::_exit(126);
  if (got != fd) {
    ::dup2(got, fd);
    ::close(got);
  }
}

TEST(Process, AClosedStandardInputReadsAsTheEndOfTheInput) {
  // The slot after the last map holds bytes that read as commands: "5" and "M001" on lines of
  // their own. No file of the session may take the place of standard input.
  TempDir d;
  threeMaps(d);
  suite::Bytes catalog = d.bytes("PROJ.DT");
  const char kCommands[] = "\n5\nM001\n";
  std::memcpy(catalog.data() + dir_entry_pos(5), kCommands, sizeof kCommands - 1);
  d.write("PROJ.DT", catalog);
  const int code = runChild(d, [] {
    ::close(0);
    openAt(1, "session.out", O_WRONLY | O_CREAT | O_TRUNC);
    openAt(2, "session.err", O_WRONLY | O_CREAT | O_TRUNC);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(d.bytes("PROJ.DT"), catalog);
  EXPECT_NE(str(d.bytes("session.out")).find(" *READIN*  END OF INPUT FILE ENCOUNTERED"), std::string::npos);
  EXPECT_EQ(str(d.bytes("session.err")), "");
}

TEST(Process, OutputThatCannotBeWrittenEndsTheSessionWithALine) {
  struct Case {
    const char* what;
    bool closed;  // standard output closed; else the full device
    int error;
  };
  for (const Case c : {Case{"closed", true, EBADF}, Case{"/dev/full", false, ENOSPC}}) {
    TempDir d;
    threeMaps(d);
    d.write("input", std::string("2 NEW\n1\n"));
    const int code = runChild(d, [&c] {
      openAt(0, "input", O_RDONLY);
      if (c.closed) {
        ::close(1);
      } else {
        openAt(1, "/dev/full", O_WRONLY);
      }
      openAt(2, "session.err", O_WRONLY | O_CREAT | O_TRUNC);
    });
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_EQ(str(d.bytes("session.err")),
              std::string("catmnt: standard output: cannot be written: ") + std::strerror(c.error) + "\r\n")
        << c.what;
    // The session's work is on the disk all the same.
    const suite::Bytes b = d.bytes("PROJ.DT");
    EXPECT_EQ(dir_header_last(b.data()), 5) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + dir_entry_pos(5)), 3), "NEW") << c.what;
  }
}

// Reads from the descriptor until the text has come (an empty text: until the end) or the time
// is up; what came.
std::string readUntil(int fd, const std::string& text, std::chrono::seconds limit) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (text.empty() || got.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    struct pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[4096];
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

// catmnt in the folder with standard input from the descriptor and standard output into a pipe,
// whose reading end is `out`.
pid_t startPiped(const TempDir& d, int in, int& out) {
  int p[2];
  if (::pipe(p) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(d.path().c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(p[1], 1);
    ::close(p[0]);
    ::close(p[1]);
    ::execl(CATMNT_BINARY, "catmnt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(p[1]);
  out = p[0];
  return pid;
}

const std::string kMenuPrompt = "1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  \r\n? ";

TEST(Process, HalfALineHeldTheMenuIsShownBeforeTheRestComes) {
  TempDir d;
  threeMaps(d);
  int in[2], out = -1;
  ASSERT_EQ(::pipe(in), 0);
  ::fcntl(in[1], F_SETFD, FD_CLOEXEC);  // the feeder's end stays the feeder's
  const pid_t pid = startPiped(d, in[0], out);
  ::close(in[0]);
  ASSERT_EQ(::write(in[1], "4", 1), 1);  // the feeder writes half a line, then waits
  const std::string first = readUntil(out, kMenuPrompt, std::chrono::seconds(20));
  EXPECT_NE(first.find(kMenuPrompt), std::string::npos) << "the menu did not come while the line was half written";
  EXPECT_EQ(first.find("NAME            BITS/STATUS"), std::string::npos);
  ASSERT_EQ(::write(in[1], "\n1\n", 3), 3);
  ::close(in[1]);
  const std::string rest = readUntil(out, "", std::chrono::seconds(20));
  ::close(out);
  int st = 0;
  ::waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_NE(rest.find("NAME            BITS/STATUS"), std::string::npos);  // the listing after the line's end
}

TEST(Process, ALineWithoutEndShowsTheMenuOnceItsPartIsFull) {
  // An input that never ends its line (the zero device) is always ready: the menu comes when the
  // part of the line held is full.
  TempDir d;
  threeMaps(d);
  const int zero = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  int out = -1;
  const pid_t pid = startPiped(d, zero, out);
  ::close(zero);
  const std::string first = readUntil(out, kMenuPrompt, std::chrono::seconds(20));
  EXPECT_NE(first.find(kMenuPrompt), std::string::npos);
  ::kill(pid, SIGKILL);
  ::close(out);
  ::waitpid(pid, nullptr, 0);
}

TEST(Process, AFolderAsStandardInputIsAReadError) {
  TempDir d;
  threeMaps(d);
  std::filesystem::create_directory(d.at("FOLDER"));
  const int code = runChild(d, [] {
    openAt(0, "FOLDER", O_RDONLY | O_DIRECTORY);
    openAt(1, "session.out", O_WRONLY | O_CREAT | O_TRUNC);
  });
  EXPECT_EQ(code, 0);
  const std::string out = str(d.bytes("session.out"));
  EXPECT_NE(out.find(" *READIN*  ERROR 6500 READING FROM CHANNEL     5"), std::string::npos) << out;
  EXPECT_EQ(out.find("END OF INPUT FILE ENCOUNTERED"), std::string::npos) << out;
}

// Says why a case cannot run here, in the test's normal output too.
#define SKIP_BECAUSE(why)                                     \
  do {                                                        \
    std::fprintf(stderr, "skipped: %s\n", why);               \
    GTEST_SKIP() << why;                                      \
  } while (0)

TEST(Process, ACmdlineThatCannotBeRemovedEndsStartUpBeforeItsLineRuns) {
  // The folder may not be written by the user (its files may), so CMDLINE cannot be removed: its
  // typed-ahead line would run again at every start. Run as a user who is not root: root may
  // remove what it likes, so where the test runs as root the session runs as nobody.
  TempDir d, outside;
  threeMaps(d);
  d.write("CMDLINE", suite::cmdlineFile('T', "5 M001"));
  d.write("input", std::string("1\n"));
  for (const std::string& n : d.names()) std::filesystem::permissions(d.at(n), std::filesystem::perms(0666));
  const suite::Bytes catalog = d.bytes("PROJ.DT");
  // The program and its output files where the session's user reaches them.
  const std::string binary = outside.at("catmnt");
  std::filesystem::copy_file(CATMNT_BINARY, binary);
  std::filesystem::permissions(outside.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(binary, std::filesystem::perms(0755));
  std::filesystem::permissions(d.path(), std::filesystem::perms(0555));
  const std::string outFile = outside.at("session.out"), errFile = outside.at("session.err");
  constexpr int kStillWritable = 77, kNoOtherUser = 78;
  const int code = runChild(
      d,
      [&] {
        openAt(0, "input", O_RDONLY);
        openAt(1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        openAt(2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (::geteuid() == 0) {
          const struct passwd* nobody = ::getpwnam("nobody");
          const uid_t uid = nobody ? nobody->pw_uid : 65534;
          const gid_t gid = nobody ? nobody->pw_gid : 65534;
          if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(kNoOtherUser);
        }
        if (::access(".", W_OK) == 0) ::_exit(kStillWritable);
      },
      binary);
  std::filesystem::permissions(d.path(), std::filesystem::perms(0755));
  if (code == kNoOtherUser) SKIP_BECAUSE("running as root, and root's rights cannot be dropped here");
  if (code == kStillWritable) SKIP_BECAUSE("the folder stays writable for this user");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(str(suite::readFile(errFile)), "\r\nrun-time error F6404: CLOSE(CMDLINE)\r\n- file cannot be deleted\r\n");
  EXPECT_EQ(str(suite::readFile(outFile)), "");
  EXPECT_EQ(d.bytes("PROJ.DT"), catalog);  // M001 is still there: the line did not run
  EXPECT_TRUE(d.has("CMDLINE"));
}

}  // namespace
}  // namespace cat::test

#endif
