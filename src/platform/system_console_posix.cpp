// The console on POSIX: the file descriptors 0, 1 and 2.
#include "platform/system_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace cat {

namespace {
void writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // the console has gone; nothing more can be shown
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}
}  // namespace

SystemConsole::SystemConsole() : inTty_(::isatty(0) == 1), outTty_(::isatty(1) == 1) {}
SystemConsole::~SystemConsole() { flush(); }

bool SystemConsole::readLine(std::string& line, size_t keep) {
  return lines_.readLine(line, keep, [](std::string& in) {
    char buf[4096];
    for (;;) {
      const ssize_t r = ::read(0, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      in.append(buf, static_cast<size_t>(r));
      return true;
    }
  });
}

bool SystemConsole::inputReady() {
  if (lines_.holdsLine()) return true;
  struct pollfd p{0, POLLIN, 0};
  int r;
  while ((r = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
  }
  return r > 0;  // data, the end of the input, or an error: a read returns at once
}

void SystemConsole::writeOut(std::string_view bytes) { out_ += bytes; }

void SystemConsole::writeErr(const std::string& bytes) {
  flush();
  writeAll(2, bytes.data(), bytes.size());
}

void SystemConsole::flush() {
  if (out_.empty()) return;
  writeAll(1, out_.data(), out_.size());
  out_.clear();
}

void SystemConsole::flushWith(std::string_view bytes) {
  if (!out_.empty()) {
    out_ += bytes;
    return flush();
  }
  if (!bytes.empty()) writeAll(1, bytes.data(), bytes.size());
}

}  // namespace cat
