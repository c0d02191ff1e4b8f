// The host layer on POSIX: files below a working directory given at construction, and the
// console on the process's file descriptors 0, 1 and 2.
#pragma once

#include <string>
#include <vector>

#include "platform/consoles.h"
#include "platform/dosname.h"
#include "platform/host.h"

namespace cat {

class PosixHost final : public Host {
 public:
  PosixHost(std::string workdir, std::vector<std::string> args, ConsoleIo& console)
      : workdir_(std::move(workdir)), args_(std::move(args)), console_(console) {}
  std::string resolve(const std::string& dosName) override;
  bool isFile(const std::string& path) override;
  std::unique_ptr<HostFile> open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                 HostErr& err) override;
  HostErr remove(const std::string& path) override;
  bool syncFolder(const std::string& path) override;
  bool syncFileSystem(const std::string& path) override;
  std::unique_ptr<HostLock> lock(const std::string& path, HostErr& err) override;
  ConsoleIo& console() override { return console_; }
  const std::vector<std::string>& args() const override { return args_; }
  uint32_t uniqueSeed() const override;

 private:
  std::string workdir_;
  std::vector<std::string> args_;
  ConsoleIo& console_;
  FolderListings folders_;
  std::string knownFile_;  // the path that the last file test found to be a regular file
};

HostErr hostErrFromErrno(int e);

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
  int outWrites() const { return outWrites_; }

 private:
  std::string out_;
  LineBuffer lines_;
  bool inTty_;
  bool outTty_;
  int outWrites_ = 0;
};


}  // namespace cat
