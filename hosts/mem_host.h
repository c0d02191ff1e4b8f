// An in-memory host: files in a map, names matched ignoring case, counted reads and writes, locks,
// and files that can be marked read-only or a disk that can be made full. The tests and the fuzz
// harnesses run the program on it; catsuite's dry runs hold their copy of a catalog in it, and its
// typing of names runs the program's input routines on it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/host.h"

namespace cat {

struct MemFileData {
  std::vector<uint8_t> bytes;
  bool readOnly = false;
};

class MemHost final : public Host {
 public:
  MemHost(ConsoleIo& console, std::vector<std::string> args = {}) : console_(console), args_(std::move(args)) {}
  std::string resolve(const std::string& dosName) override;
  bool isFile(const std::string& path) override { return files_.count(path) != 0; }
  std::unique_ptr<HostFile> open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                 HostErr& err) override;
  HostErr remove(const std::string& path) override;
  bool syncFolder(const std::string&) override {
    ++folderSyncs;
    return true;
  }
  std::unique_ptr<HostLock> lock(const std::string& path, HostErr& err) override;
  ConsoleIo& console() override { return console_; }
  const std::vector<std::string>& args() const override { return args_; }
  uint32_t uniqueSeed() const override { return 1; }

  // Test controls.
  std::shared_ptr<MemFileData>& file(const std::string& path);  // creates when missing
  bool has(const std::string& path) const { return files_.count(path) != 0; }
  std::vector<uint8_t> bytes(const std::string& path) const;
  int reads = 0;
  int writes = 0;
  int syncs = 0;
  int folderSyncs = 0;
  std::set<std::string> locked;  // files that a lock holds
  size_t diskLimit = SIZE_MAX;  // total bytes a file may grow to
  int openLimit = 1000;
  int openCount = 0;

 private:
  ConsoleIo& console_;
  std::vector<std::string> args_;
  std::map<std::string, std::shared_ptr<MemFileData>> files_;
};

}  // namespace cat
