// The console of the machine the program runs on: standard input, output and error of the
// process, read and written as bytes. One declaration; system_console_posix.cpp (the file
// descriptors 0, 1 and 2) and system_console_windows.cpp (the standard handles, in binary, so
// that every byte goes out as on Linux) implement it.
#pragma once

#include <string>

#include "platform/host.h"
#include "platform/line_buffer.h"

namespace cat {

// Output is kept in a buffer and written with one system call per flush; input is read in blocks
// and cut into lines.
class SystemConsole final : public ConsoleIo {
 public:
  SystemConsole();
  ~SystemConsole() override;
  bool readLine(std::string& line, size_t keep) override;
  bool inputReady() override;
  void writeOut(std::string_view bytes) override;
  size_t pendingOut() const override { return out_.size(); }
  void writeErr(const std::string& bytes) override;
  void flush() override;
  void flushWith(std::string_view bytes) override;
  bool inIsTerminal() const override { return inTty_; }
  bool outIsTerminal() const override { return outTty_; }

 private:
#ifdef _WIN32
  // The standard handles; POSIX uses the descriptors 0, 1 and 2.
  void* inHandle_ = nullptr;
  void* outHandle_ = nullptr;
  void* errHandle_ = nullptr;
#endif
  std::string out_;
  LineBuffer lines_;
  bool inTty_ = false;
  bool outTty_ = false;
};

}  // namespace cat
