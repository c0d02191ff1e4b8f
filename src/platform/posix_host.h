// The host layer on the real disk: files below a working directory given at construction.
#pragma once

#include <string>
#include <vector>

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
  std::unique_ptr<HostLock> lock(const std::string& path, HostErr& err) override;
  ConsoleIo& console() override { return console_; }
  const std::vector<std::string>& args() const override { return args_; }
  uint32_t uniqueSeed() const override;

 private:
  std::string workdir_;
  std::vector<std::string> args_;
  ConsoleIo& console_;
  FolderListings folders_;
  // What the last resolve learnt of its path from the listing, for the isFile that follows it.
  std::string lastPath_;
  PathKind lastKind_ = PathKind::Unknown;
};

HostErr hostErrFromErrno(int e);

}  // namespace cat
