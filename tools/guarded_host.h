// A host over another one for the tools that must not change the disk where they only look (a
// scan, a dry run): names, file tests, locks and the console are the inner host's; nothing is
// removed and no folder needs a sync. Each tool says how it opens files.
#pragma once

#include "platform/host.h"

namespace cat {

class GuardedHost : public Host {
 public:
  explicit GuardedHost(Host& inner) : inner_(inner) {}
  std::string resolve(const std::string& dosName) override { return inner_.resolve(dosName); }
  bool isFile(const std::string& path) override { return inner_.isFile(path); }
  HostErr remove(const std::string&) override { return HostErr::Access; }
  bool syncFolder(const std::string&) override { return true; }
  std::unique_ptr<HostLock> lock(const std::string& path, HostErr& err) override { return inner_.lock(path, err); }
  ConsoleIo& console() override { return inner_.console(); }
  const std::vector<std::string>& args() const override { return inner_.args(); }
  uint32_t uniqueSeed() const override { return inner_.uniqueSeed(); }

 protected:
  Host& inner_;
};

}  // namespace cat
