// The console on Windows: standard input, output and error on the standard handles, in binary,
// so that every byte goes out as on Linux.
#pragma once

#ifdef _WIN32

#include <string>

#include "platform/host.h"
#include "platform/line_buffer.h"

namespace cat {

// Standard input, output and error as handles: output buffered and written with one call per
// flush, input read in blocks and cut into lines.
class WinConsole final : public ConsoleIo {
 public:
  WinConsole();
  ~WinConsole() override;
  bool readLine(std::string& line, size_t keep) override;
  bool inputReady() override;
  void writeOut(std::string_view bytes) override;
  size_t pendingOut() const override { return outBuf_.size(); }
  void writeErr(const std::string& bytes) override;
  void flush() override;
  bool inIsTerminal() const override { return inTty_; }
  bool outIsTerminal() const override { return outTty_; }

 private:
  void* in_;
  void* out_;
  void* err_;
  std::string outBuf_;
  LineBuffer lines_;
  bool inTty_;
  bool outTty_;
};

}  // namespace cat

#endif
