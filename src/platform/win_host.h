// The host layer on Windows: files below a working directory through the Win32 calls (wide
// paths, reads and writes at offsets, FlushFileBuffers, a LockFileEx session lock), and the
// console on the standard handles in binary, so that every byte goes out as on Linux.
#pragma once

#ifdef _WIN32

#include <string>
#include <vector>

#include "platform/consoles.h"
#include "platform/dosname.h"
#include "platform/host.h"

namespace cat {

class WinHost final : public Host {
 public:
  WinHost(std::string workdir, std::vector<std::string> args, ConsoleIo& console)
      : workdir_(std::move(workdir)), args_(std::move(args)), console_(console) {}
  std::string resolve(const std::string& dosName) override;
  bool isFile(const std::string& path) override;
  std::unique_ptr<HostFile> open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                 HostErr& err) override;
  HostErr remove(const std::string& path) override;
  bool syncFolder(const std::string& path) override;
  std::unique_ptr<HostLock> lock(const std::string& path, HostErr& err) override;
  ConsoleIo& console() override { return console_; }
  const std::vector<std::string>& args() const override { return args_; }
  uint32_t uniqueSeed() const override;

 private:
  std::string workdir_;
  std::vector<std::string> args_;
  ConsoleIo& console_;
  FolderListings folders_;
};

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
