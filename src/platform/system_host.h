// The host of the machine the program runs on: files below a working directory on the real
// disk, and the console it is given. One declaration; system_host_posix.cpp implements it with
// the POSIX calls, system_host_windows.cpp with the Win32 calls (wide paths, reads and writes at
// offsets, FlushFileBuffers, a LockFileEx session lock). The build compiles the machine's own.
#pragma once

#include <string>
#include <vector>

#include "platform/dosname.h"
#include "platform/host.h"

namespace cat {

class SystemHost final : public Host {
 public:
  SystemHost(std::string workdir, std::vector<std::string> args, ConsoleIo& console)
      : workdir_(std::move(workdir)), args_(std::move(args)), console_(console) {}
  std::string resolve(const std::string& dosName) override;
  void shareNextLook() override { folders_.shareNextLook(); }
  bool isFile(const std::string& path) override;
  bool lookUp(const std::string& dosName, std::string& path) override;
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
  // The path that the last file test found to be a regular file, so that opening it needs no
  // second look (kept by the POSIX host).
  std::string knownFile_;
};

// What the machine's host reports for an error of the system (errno on POSIX, a Win32 error
// code on Windows), whatever the operation: the one mapping that every call of the host uses.
HostErr hostErrOf(int osError);

// The program's command-line words, in UTF-8.
std::vector<std::string> commandLine(int argc, char** argv);

}  // namespace cat
