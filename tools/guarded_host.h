// The host that catsuite runs the program's own routines on, over the machine's: every file opened
// for its content is a regular file on no pseudo file system, looked at before it is opened and
// opened without waiting (a FIFO, a device or a file of /proc is never read, and never blocks);
// nothing is removed. A host that only reads (a scan, the suite's files read, a dry run) opens
// every file for reading alone and creates none; a dry run's copy of a catalog is a file of the
// in-memory host, where its writes stay. A file whose first bytes the caller has just read (add
// --all, which reads each file's start to tell a map) is served from those bytes at its next open
// for reading, so that it is opened and read once.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hosts/mem_host.h"
#include "platform/file_probe.h"
#include "platform/host.h"
#include "typed_names.h"

namespace cat {

class GuardedHost final : public Host {
 public:
  GuardedHost(Host& inner, bool readsOnly) : inner_(inner), readsOnly_(readsOnly), copies_(inner.console()) {}
  // A dry run: the file at the host path is this copy in memory from now on.
  void copyOf(const std::string& path, std::vector<uint8_t> bytes);
  // The next open for reading of the file at the host path reads these bytes (at most a map
  // header's, all that the file held when fewer); anything past them is read from the file.
  void serveNext(const std::string& path, std::span<const uint8_t> bytes);
  // A listing of the folder that the caller has just read (add --all): a name it holds as a
  // readable file is found there without a look at the disk; any other name is looked up on the
  // disk as ever, so that a file that exists never counts as missing. Null: none.
  void trustListing(names::NameLookup* listing) { listing_ = listing; }
  // The files that an open turned away, with what they are.
  const std::map<std::string, FileFacts>& refused() const { return refused_; }

  std::string resolve(const std::string& dosName) override;
  void shareNextLook() override { shareNext_ = true; }
  bool isFile(const std::string& path) override;
  std::unique_ptr<HostFile> open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                 HostErr& err) override;
  HostErr remove(const std::string&) override { return HostErr::Access; }
  bool syncFolder(const std::string& path) override { return readsOnly_ || inner_.syncFolder(path); }
  std::unique_ptr<HostLock> lock(const std::string& path, HostErr& err) override { return inner_.lock(path, err); }
  ConsoleIo& console() override { return inner_.console(); }
  const std::vector<std::string>& args() const override { return inner_.args(); }
  uint32_t uniqueSeed() const override { return inner_.uniqueSeed(); }

 private:
  bool copied(const std::string& path) const { return copies_.has(path); }
  Host& inner_;
  bool readsOnly_;
  MemHost copies_;
  std::map<std::string, FileFacts> refused_;
  std::string served_;  // the file to be served from its first bytes, and those bytes
  std::vector<uint8_t> servedBytes_;
  names::NameLookup* listing_ = nullptr;
  std::string listed_;  // the path that the last resolve found a file in the listing
  // The next resolve shares the last one's look at the folder's stamp: passed on to the machine's
  // host only where both are its own (a name found in the listing made no look).
  bool shareNext_ = false, lastByInner_ = false;
};

}  // namespace cat
