// The fault-injecting host.
#include "support/fault_host.h"

#include <algorithm>

namespace cat {

namespace {

// Counts each operation on a wrapped file or on the host in step, which lets it through, fails it
// or throws Crash, and only then passes it to the inner host. Writes that get through are logged
// beside the file's content from before its first unsynced write; a sync of the file drops both.
// After a crash, loseWrites rebuilds the files from those contents and the log entries that are
// kept, working on the inner host so that nothing is counted. A FaultFile holds a reference to its
// FaultHost, which must outlive it.
class FaultFile final : public HostFile {
 public:
  FaultFile(FaultHost& host, std::string path, std::unique_ptr<HostFile> inner)
      : host_(host), path_(std::move(path)), inner_(std::move(inner)) {}
  int64_t read(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) override {
    if (host_.step(err)) return -1;
    return inner_->read(offset, buf, n, err);
  }
  bool write(uint64_t offset, const uint8_t* buf, size_t n, HostErr& err) override {
    if (host_.step(err)) return false;
    // Noted before the inner write, because noteWrite may still have to read the old content.
    host_.noteWrite(path_, *inner_, offset, buf, n);
    return inner_->write(offset, buf, n, err);
  }
  bool truncate(uint64_t length, HostErr& err) override {
    if (host_.step(err)) return false;
    return inner_->truncate(length, err);
  }
  bool sync(HostErr& err) override {
    if (host_.step(err)) return false;
    // A failed sync leaves the log as it was, so those writes can still be lost.
    if (!inner_->sync(err)) return false;
    host_.noteSync(path_);
    return true;
  }

 private:
  FaultHost& host_;
  std::string path_;
  std::unique_ptr<HostFile> inner_;
};

// Stops at the end of the file or at a read error, returning what it has by then. Callers pass the
// inner file, so these reads do not count as operations.
std::vector<uint8_t> wholeFile(HostFile& f) {
  std::vector<uint8_t> all;
  std::vector<uint8_t> chunk(1 << 16);
  HostErr err = HostErr::None;
  for (;;) {
    const int64_t got = f.read(all.size(), chunk.data(), chunk.size(), err);
    if (got <= 0) break;
    all.insert(all.end(), chunk.begin(), chunk.begin() + got);
  }
  return all;
}

}  // namespace

bool FaultHost::step(HostErr& err) {
  ++ops_;
  // The fault strikes once: armed at 3, operations 1 and 2 pass, 3 is hit and 4 passes again.
  if (ops_ != at_ || fault_ == Fault::None) return false;
  if (fault_ == Fault::Fail) {
    err = err_;
    return true;
  }
  // Kill and PowerLoss end alike here; unsynced writes are lost only when loseWrites is called
  // afterwards.
  throw Crash{};
}

std::unique_ptr<HostFile> FaultHost::open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                          HostErr& err) {
  if (step(err)) return nullptr;
  auto inner = inner_.open(path, mode, create, exclusive, err);
  if (!inner) return nullptr;
  return std::make_unique<FaultFile>(*this, path, std::move(inner));
}

HostErr FaultHost::remove(const std::string& path) {
  HostErr err = HostErr::None;
  if (step(err)) return err;
  std::vector<uint8_t> bytes;
  // Read before the removal, while the content can still be had.
  if (auto f = inner_.open(path, OpenMode::ReadOnly, false, false, err)) bytes = wholeFile(*f);
  const HostErr e = inner_.remove(path);
  if (e == HostErr::None) removed_.push_back({path, std::move(bytes)});
  return e;
}

bool FaultHost::syncFolder(const std::string& path) {
  HostErr err = HostErr::None;
  if (step(err)) return false;
  if (!inner_.syncFolder(path)) return false;
  removed_.clear();
  return true;
}

std::unique_ptr<HostLock> FaultHost::lock(const std::string& path, HostErr& err) {
  if (step(err)) return nullptr;
  return inner_.lock(path, err);
}

void FaultHost::noteWrite(const std::string& path, HostFile& file, uint64_t offset, const uint8_t* buf, size_t n) {
  // Only the first write since the last sync takes the base; a later one would find unsynced bytes
  // in it.
  if (!base_.count(path)) base_[path] = wholeFile(file);
  log_.push_back({path, offset, std::vector<uint8_t>(buf, buf + n)});
}

void FaultHost::noteSync(const std::string& path) {
  base_.erase(path);
  log_.erase(std::remove_if(log_.begin(), log_.end(), [&path](const Write& w) { return w.path == path; }),
             log_.end());
}

void FaultHost::loseWrites(const std::vector<bool>& lost, bool undoRemoves) {
  std::map<std::string, std::vector<uint8_t>> content = base_;
  for (size_t i = 0; i < log_.size(); ++i) {
    // Writes beyond the end of the list are kept.
    if (i < lost.size() && lost[i]) continue;
    const Write& w = log_[i];
    auto& c = content[w.path];
    // A kept write may lie past a lost one: 4 bytes at offset 10 over a content of 6 grow it to
    // 14, with bytes 6 to 9 zero.
    if (c.size() < w.offset + w.bytes.size()) c.resize(w.offset + w.bytes.size(), 0);
    std::copy(w.bytes.begin(), w.bytes.end(), c.begin() + static_cast<std::ptrdiff_t>(w.offset));
  }
  for (const auto& [path, bytes] : content) {
    HostErr err = HostErr::None;
    auto f = inner_.open(path, OpenMode::ReadWrite, false, false, err);
    // Opened without create, so a file removed since is not brought back here.
    if (!f) continue;
    // Cut first, or a shorter content would leave the old tail behind it.
    f->truncate(0, err);
    if (!bytes.empty()) f->write(0, bytes.data(), bytes.size(), err);
  }
  log_.clear();
  base_.clear();
  if (undoRemoves) {
    // A removal that no folder sync followed may not have reached the disk.
    for (const auto& [path, bytes] : removed_) {
      HostErr err = HostErr::None;
      auto f = inner_.open(path, OpenMode::ReadWrite, true, false, err);
      if (f && !bytes.empty()) f->write(0, bytes.data(), bytes.size(), err);
    }
  }
  removed_.clear();
}

}  // namespace cat
