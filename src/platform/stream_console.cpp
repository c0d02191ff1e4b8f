// The console on injected streams.
#include "platform/stream_console.h"

namespace cat {

bool StreamConsole::readLine(std::string& line, size_t keep) {
  line.clear();
  bool any = false;
  char c;
  while (in_.get(c)) {
    any = true;
    if (line.size() < keep) line.push_back(c);
    if (c == '\n') return true;
  }
  in_.clear();  // a later read may find more input
  return any;
}

void StreamConsole::writeErr(const std::string& bytes) {
  flush();
  err_ << bytes;
  err_.flush();
}

void StreamConsole::flush() {
  if (buf_.empty()) return;
  out_ << buf_;
  out_.flush();
  ++flushes_;
  buf_.clear();
}

}  // namespace cat
