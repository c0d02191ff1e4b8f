// The console on POSIX: the file descriptors 0, 1 and 2.
#include "platform/system_console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cat {

void keepStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int got = ::open("/dev/null", O_RDONLY);
    if (got >= 0 && got != fd) {  // a lower descriptor was free after all: moved where it belongs
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

namespace {

// Waits until the descriptor is ready for the events (a descriptor set to not block).
void waitFor(int fd, short events) {
  struct pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

// Writes all the bytes; false with errno set when a write fails.
bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        waitFor(fd, POLLOUT);
        continue;
      }
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

SystemConsole::SystemConsole() {
  keepStandardStreams();
  inTty_ = ::isatty(0) == 1;
  outTty_ = ::isatty(1) == 1;
}
SystemConsole::~SystemConsole() { flush(); }

bool SystemConsole::inputReady() {
  struct pollfd p{0, POLLIN, 0};
  int r;
  while ((r = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
  }
  return r != 0;  // data, the end of the input, or an error: a read returns at once
}

LineRead SystemConsole::readLine(std::string& line, size_t keep, const std::function<void()>& beforeWait) {
  auto wait = [&beforeWait] {
    if (beforeWait) beforeWait();
  };
  auto more = [this, &wait](std::string& in) {
    if (!inputReady()) wait();
    char buf[4096];
    for (;;) {
      const ssize_t r = ::read(0, buf, sizeof buf);
      if (r > 0) {
        in.append(buf, static_cast<size_t>(r));
        return LineBuffer::Got::Bytes;
      }
      if (r == 0) return LineBuffer::Got::End;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {  // input set to not block: waited for all the same
        waitFor(0, POLLIN);
        continue;
      }
      return LineBuffer::Got::Failed;
    }
  };
  return lines_.readLine(line, keep, more, wait);
}

void SystemConsole::writeOut(std::string_view bytes) { out_ += bytes; }

void SystemConsole::writeErr(const std::string& bytes) {
  flush();
  writeAll(2, bytes.data(), bytes.size());  // nowhere to tell of a failure here
}

void SystemConsole::writeStdout(const char* p, size_t n) {
  if (outState_.kind != OutState::Written) return;  // what follows a failed write is not shown either
  if (writeAll(1, p, n)) return;
  // A reader that has gone ends the process by SIGPIPE; where that signal is ignored, the write
  // fails with EPIPE instead.
  outState_.kind = errno == EPIPE ? OutState::ReaderGone : OutState::Refused;
  outState_.reason = std::strerror(errno);
}

}  // namespace cat
