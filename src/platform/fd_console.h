// The console on POSIX: standard input, output and error on the file descriptors 0, 1 and 2.
#pragma once

#include <string>

#include "platform/host.h"
#include "platform/line_buffer.h"

namespace cat {

// Standard input, output and error of the process. Output is kept in a buffer and written with
// one system call per flush.
class FdConsole final : public ConsoleIo {
 public:
  FdConsole();
  ~FdConsole() override;
  bool readLine(std::string& line, size_t keep) override;
  bool inputReady() override;
  void writeOut(std::string_view bytes) override;
  size_t pendingOut() const override { return out_.size(); }
  void writeErr(const std::string& bytes) override;
  void flush() override;
  bool inIsTerminal() const override { return inTty_; }
  bool outIsTerminal() const override { return outTty_; }

 private:
  std::string out_;
  LineBuffer lines_;
  bool inTty_;
  bool outTty_;
};

}  // namespace cat
