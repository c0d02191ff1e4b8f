// The console on injected streams, so that whole sessions run in-process, and the line buffer
// of the consoles on the process's own standard input.
#pragma once

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include "platform/host.h"

namespace cat {

// Input bytes cut into lines, for the consoles on the process's own standard input: a line runs
// up to and including LF (a last line without LF is a line).
class LineBuffer {
 public:
  // `more` appends the next bytes to its argument and returns false at the end of the input.
  // At most `keep` bytes of the line are kept; the rest of it is read and dropped.
  template <class More>
  bool readLine(std::string& line, size_t keep, More more) {
    line.clear();
    bool any = false;
    for (;;) {
      if (pos_ >= in_.size()) {
        in_.clear();
        pos_ = 0;
        if (!more(in_)) return any;
      }
      any = true;
      const size_t lf = in_.find('\n', pos_);
      const size_t end = lf == std::string::npos ? in_.size() : lf + 1;
      if (line.size() < keep) line.append(in_, pos_, std::min(end - pos_, keep - line.size()));
      pos_ = end;
      if (lf != std::string::npos) return true;
    }
  }
  bool holdsLine() const { return in_.find('\n', pos_) != std::string::npos; }

 private:
  std::string in_;
  size_t pos_ = 0;
};


// Injected streams; the terminal flags are given by the caller.
class StreamConsole final : public ConsoleIo {
 public:
  StreamConsole(std::istream& in, std::ostream& out, std::ostream& err, bool inTty = false, bool outTty = false)
      : in_(in), out_(out), err_(err), inTty_(inTty), outTty_(outTty) {}
  bool readLine(std::string& line, size_t keep) override;
  // All input is there from the start, unless the test says that each line is waited for.
  bool inputReady() override { return !waits_; }
  void setInputWaits(bool waits) { waits_ = waits; }
  void writeOut(std::string_view bytes) override { buf_ += bytes; }
  size_t pendingOut() const override { return buf_.size(); }
  void writeErr(const std::string& bytes) override;
  void flush() override;
  bool inIsTerminal() const override { return inTty_; }
  bool outIsTerminal() const override { return outTty_; }
  int flushes() const { return flushes_; }

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool inTty_;
  bool outTty_;
  std::string buf_;
  int flushes_ = 0;
  bool waits_ = false;
};

}  // namespace cat
