// The console under a pseudo-terminal: with standard input and output both terminals the two
// sides share one console state; redirected, each keeps its own.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Reads from fd until `until` appears (or the child has gone), for at most 10 seconds.
std::string readUntil(int fd, const std::string& until) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (!until.empty() && got.find(until) != std::string::npos) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

TEST(Terminal, SharedStateUnderAPseudoTerminal) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    termios t{};
    ::tcgetattr(0, &t);
    t.c_lflag &= static_cast<tcflag_t>(~ECHO);
    t.c_oflag &= static_cast<tcflag_t>(~OPOST);
    ::tcsetattr(0, TCSANOW, &t);
    ::execl(CONSOLE_PROBE, CONSOLE_PROBE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string out = readUntil(master, "NAME? ");
  ASSERT_EQ(::write(master, "q\n", 2), 2);
  out += readUntil(master, "");
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The typed line end has moved the cursor: the record follows with no line end of its own.
  EXPECT_EQ(out, "NAME? GOT q\r\n");
}

TEST(Terminal, SeparateStatesThroughPipes) {
  const std::string cmd = std::string("printf 'q\\n' | ") + CONSOLE_PROBE;
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0);
  EXPECT_EQ(out, "NAME?  GOT q\r\n");
}

}  // namespace
