// The console of the fuzz sessions: console input taken from a buffer, standard output and
// standard error kept in bounded sinks. Seen from the program it behaves as the console on
// injected streams does: all input is there from the start, lines run up to and including LF
// (a last line without LF is a line) and only the first `keep` bytes of a line are kept.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "sink.h"

namespace cat::fuzz {

class FuzzConsole final : public ConsoleIo {
 public:
  FuzzConsole(std::string_view in, Sink& out, Sink& err, bool inTty, bool outTty)
      : in_(in), out_(out), err_(err), inTty_(inTty), outTty_(outTty) {}

  LineRead readLine(std::string& line, size_t keep, const std::function<void()>&) override {
    line.clear();
    if (pos_ >= in_.size()) return LineRead::End;
    const size_t lf = in_.find('\n', pos_);
    const size_t end = lf == std::string_view::npos ? in_.size() : lf + 1;
    line.assign(in_.substr(pos_, std::min(end - pos_, keep)));
    pos_ = end;
    return LineRead::Line;
  }
  // The sinks keep the two streams apart, so output needs no buffer to come out in order; the
  // bytes since the last flush are counted all the same, so that the program flushes (and syncs
  // before it) as it does on a real console.
  void writeOut(std::string_view bytes) override {
    out_.write(bytes);
    pending_ += bytes.size();
  }
  size_t pendingOut() const override { return pending_; }
  void writeErr(const std::string& bytes) override { err_.write(bytes); }
  void flush() override { pending_ = 0; }
  bool inIsTerminal() const override { return inTty_; }
  bool outIsTerminal() const override { return outTty_; }

 private:
  std::string_view in_;
  size_t pos_ = 0;
  size_t pending_ = 0;
  Sink& out_;
  Sink& err_;
  bool inTty_;
  bool outTty_;
};

}  // namespace cat::fuzz
