// The console of the machine the program runs on: standard input, output and error of the
// process, read and written as bytes. One declaration; system_console_posix.cpp (the file
// descriptors 0, 1 and 2) and system_console_windows.cpp (the standard handles, in binary, so
// that every byte goes out as on Linux) implement it, over the flushes they share in
// system_console.cpp.
#pragma once

#include <string>

#include "platform/host.h"
#include "platform/line_buffer.h"

namespace cat {

// Makes sure that standard input, standard output and standard error are open, so that no file
// opened later takes the place of one of them: on POSIX a closed descriptor 0, 1 or 2 gets the
// null device, opened read-only (it reads as the end of the input, and a write to it fails).
// Windows never hands a file the place of a standard handle: a missing one reads as the end of
// the input, and a write to it fails, with nothing to do here. catsuite calls it first thing.
void keepStandardStreams();

// Output is kept in a buffer and written with one system call per flush; input is read in blocks
// and cut into lines. The constructor first calls keepStandardStreams, so the console is made
// before any file is opened.
class SystemConsole final : public ConsoleIo {
 public:
  SystemConsole();
  ~SystemConsole() override;
  LineRead readLine(std::string& line, size_t keep, const std::function<void()>& beforeWait) override;
  void writeOut(std::string_view bytes) override;
  size_t pendingOut() const override { return out_.size(); }
  void writeErr(const std::string& bytes) override;
  void flush() override;
  void flushWith(std::string_view bytes) override;
  OutState outState() const override { return outState_; }
  bool inIsTerminal() const override { return inTty_; }
  bool outIsTerminal() const override { return outTty_; }

 private:
  // True when a read of standard input would not wait: bytes, the end of the input, or an error.
  bool inputReady();
  // Writes the bytes to standard output, unless a write there has failed already.
  void writeStdout(const char* p, size_t n);
#ifdef _WIN32
  // The standard handles (null for one the process was started without); POSIX uses the
  // descriptors 0, 1 and 2.
  void* inHandle_ = nullptr;
  void* outHandle_ = nullptr;
  void* errHandle_ = nullptr;
#endif
  std::string out_;
  LineBuffer lines_;
  OutState outState_;
  bool inTty_ = false;
  bool outTty_ = false;
};

}  // namespace cat
