// A host for the tests that wraps another one and injects faults, as a fault-injecting
// environment wraps the real one: it counts the file operations, keeps every write made since the
// file's last sync, and at a chosen operation crashes as a killed process does, crashes as a power
// loss does, or fails the operation with a chosen error. The console is passed through untouched.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

namespace cat {

enum class Fault {
  None,
  Kill,       // the process dies before the operation: what was written stays
  PowerLoss,  // the machine stops before the operation: unsynced writes may be lost
  Fail,       // the operation fails with the armed error and the program goes on
};

// Thrown at a crash point. Nothing in the program catches it, so nothing more is written.
struct Crash {};

class FaultHost final : public Host {
 public:
  explicit FaultHost(Host& inner) : inner_(inner) {}

  // Arms the fault for operation number `at`, counted from 1 over open, read, write, truncate,
  // sync, remove, folder sync and lock.
  void arm(uint64_t at, Fault fault, HostErr err = HostErr::Io) {
    at_ = at;
    fault_ = fault;
    err_ = err;
  }
  // Writes made since the last sync of their file, in the order they were made.
  size_t unsyncedWrites() const { return log_.size(); }
  // After a power-loss crash: loses the unsynced writes whose entry in `lost` is true (the writes
  // in order) and keeps the others, file by file, as a disk that reorders its writes may; with
  // undoRemoves, files removed since the last folder sync come back as they were.
  void loseWrites(const std::vector<bool>& lost, bool undoRemoves = false);
  // Files removed since the last folder sync.
  size_t unsyncedRemoves() const { return removed_.size(); }

  std::string resolve(const std::string& dosName) override { return inner_.resolve(dosName); }
  void shareNextLook() override { inner_.shareNextLook(); }
  bool isFile(const std::string& path) override { return inner_.isFile(path); }
  std::unique_ptr<HostFile> open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                 HostErr& err) override;
  HostErr remove(const std::string& path) override;
  bool syncFolder(const std::string& path) override;
  std::unique_ptr<HostLock> lock(const std::string& path, HostErr& err) override;
  ConsoleIo& console() override { return inner_.console(); }
  const std::vector<std::string>& args() const override { return inner_.args(); }
  uint32_t uniqueSeed() const override { return inner_.uniqueSeed(); }

  // For the wrapped files.
  // Counts one operation; true when it is to fail (err set). Throws Crash at a crash point.
  bool step(HostErr& err);
  void noteWrite(const std::string& path, HostFile& file, uint64_t offset, const uint8_t* buf, size_t n);
  void noteSync(const std::string& path);

 private:
  struct Write {
    std::string path;
    uint64_t offset;
    std::vector<uint8_t> bytes;
  };
  Host& inner_;
  uint64_t ops_ = 0;
  uint64_t at_ = 0;
  Fault fault_ = Fault::None;
  HostErr err_ = HostErr::Io;
  std::vector<Write> log_;
  std::map<std::string, std::vector<uint8_t>> base_;  // each file as it was at its last sync
  std::vector<std::pair<std::string, std::vector<uint8_t>>> removed_;  // since the last folder sync
};

}  // namespace cat
