// The console on injected streams, so that whole sessions run in-process.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "platform/host.h"

namespace cat {

// Injected streams; the terminal flags are given by the caller.
class StreamConsole final : public ConsoleIo {
 public:
  StreamConsole(std::istream& in, std::ostream& out, std::ostream& err, bool inTty = false, bool outTty = false)
      : in_(in), out_(out), err_(err), inTty_(inTty), outTty_(outTty) {}
  // All input is there from the start, unless the test says that each line is waited for (then
  // beforeWait comes before each line).
  LineRead readLine(std::string& line, size_t keep, const std::function<void()>& beforeWait) override;
  void setInputWaits(bool waits) { waits_ = waits; }
  void writeOut(std::string_view bytes) override { buf_ += bytes; }
  size_t pendingOut() const override { return buf_.size(); }
  void writeErr(const std::string& bytes) override;
  void flush() override;
  // Refused once the output stream has failed.
  OutState outState() const override;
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
