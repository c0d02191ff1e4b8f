// The console on injected streams.
#include "platform/stream_console.h"

namespace cat {

LineRead StreamConsole::readLine(std::string& line, size_t keep, const std::function<void()>& beforeWait) {
  if (waits_ && beforeWait) beforeWait();
  line.clear();
  bool any = false;
  char c;
  while (in_.get(c)) {
    any = true;
    if (line.size() < keep) {
      line.push_back(c);
      if (line.size() == keep && c != '\n' && beforeWait) beforeWait();  // the part held is full
    }
    if (c == '\n') return LineRead::Line;
  }
  in_.clear();  // a later read may find more input
  return any ? LineRead::Line : LineRead::End;
}

OutState StreamConsole::outState() const {
  OutState s;
  if (!out_) {
    s.kind = OutState::Refused;
    s.reason = "the output stream failed";
  }
  return s;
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
