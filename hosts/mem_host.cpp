// The in-memory host.
#include "hosts/mem_host.h"

#include <algorithm>

#include "platform/dosname.h"
#include <cstring>

namespace cat {

namespace {

// Files live in the host's map as shared data blocks, and each open handle holds a share of one
// block, so handles on the same path see each other's writes at once. Handles and locks also keep
// a reference to the host, where they record open counts, call counts and locked paths, so the
// host must outlive them. Failures come back as a HostErr, with no exception thrown for them here.
class MemFile final : public HostFile {
 public:
  MemFile(MemHost& host, std::shared_ptr<MemFileData> data, OpenMode mode)
      : host_(host), data_(std::move(data)), mode_(mode) {
    ++host_.openCount;
  }
  ~MemFile() override { --host_.openCount; }
  int64_t read(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) override {
    ++host_.reads;
    if (mode_ == OpenMode::WriteOnly) {
      err = HostErr::Io;
      return -1;
    }
    const auto& b = data_->bytes;
    // Reading at or past the end is not an error but gives 0 bytes; a read across the end is cut
    // short, so 4 bytes asked at offset 8 of a 10-byte file return 2.
    if (offset >= b.size()) return 0;
    const size_t got = std::min(n, static_cast<size_t>(b.size() - offset));
    std::memcpy(buf, b.data() + offset, got);
    return static_cast<int64_t>(got);
  }
  bool write(uint64_t offset, const uint8_t* buf, size_t n, HostErr& err) override {
    ++host_.writes;
    // The file's own flag is looked at on every write, so setting it also stops handles that are
    // already open.
    if (mode_ == OpenMode::ReadOnly || data_->readOnly) {
      err = HostErr::ReadOnly;
      return false;
    }
    // The limit applies to where this write ends, not to the total over all files: with a limit of
    // 100, 10 bytes at offset 90 fit and 11 fail, leaving the file untouched.
    if (offset + n > host_.diskLimit) {
      err = HostErr::DiskFull;
      return false;
    }
    auto& b = data_->bytes;
    // Writing past the end fills the gap with zeros; a write inside the file never shortens it.
    if (b.size() < offset + n) b.resize(offset + n, 0);
    std::memcpy(b.data() + offset, buf, n);
    return true;
  }
  // Writes are already in the shared block, so a sync is only counted.
  bool sync(HostErr&) override {
    ++host_.syncs;
    return true;
  }
  bool truncate(uint64_t length, HostErr& err) override {
    if (data_->readOnly) {
      err = HostErr::ReadOnly;
      return false;
    }
    data_->bytes.resize(length);
    return true;
  }

 private:
  MemHost& host_;
  std::shared_ptr<MemFileData> data_;
  OpenMode mode_;
};
// The path stays in the host's locked set exactly as long as this object lives.
class MemLock final : public HostLock {
 public:
  MemLock(MemHost& host, std::string path) : host_(host), path_(std::move(path)) { host_.locked.insert(path_); }
  ~MemLock() override { host_.locked.erase(path_); }

 private:
  MemHost& host_;
  std::string path_;
};
}  // namespace

std::unique_ptr<HostLock> MemHost::lock(const std::string& path, HostErr& err) {
  if (!files_.count(path)) {
    err = HostErr::NotFound;
    return nullptr;
  }
  if (locked.count(path)) {
    err = HostErr::Busy;
    return nullptr;
  }
  err = HostErr::None;
  return std::make_unique<MemLock>(*this, path);
}

std::string MemHost::resolve(const std::string& dosName) {
  std::string n = dosName;
  std::replace(n.begin(), n.end(), '\\', '/');
  if (files_.count(n)) return n;
  std::string best;
  // Among several names that differ only in case the smallest wins, whatever order the map gives:
  // proj.dt finds PROJ.DT before Proj.dt. Without a match the name itself is returned, with its
  // slashes turned, so it can still be created.
  for (const auto& [k, v] : files_)
    if (asciiUpper(k) == asciiUpper(n) && (best.empty() || k < best)) best = k;
  return best.empty() ? n : best;
}

std::unique_ptr<HostFile> MemHost::open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                        HostErr& err) {
  auto it = files_.find(path);
  if (it != files_.end() && exclusive) {
    err = HostErr::Exists;
    return nullptr;
  }
  if (it == files_.end() && !create) {
    err = HostErr::NotFound;
    return nullptr;
  }
  // Refused before file() below is reached, so a failed open never leaves a new empty file behind.
  if (openCount >= openLimit) {
    err = HostErr::TooMany;
    return nullptr;
  }
  if (it != files_.end() && it->second->readOnly && mode != OpenMode::ReadOnly) {
    err = HostErr::Access;
    return nullptr;
  }
  // Creates the entry if it is missing; an existing file keeps its contents even when create is
  // set.
  auto& data = file(path);
  err = HostErr::None;
  return std::make_unique<MemFile>(*this, data, mode);
}

HostErr MemHost::remove(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) return HostErr::NotFound;
  if (it->second->readOnly) return HostErr::Access;
  // Only the map's share goes; open handles keep the old bytes, and a file made later under this
  // path starts with a new block.
  files_.erase(it);
  return HostErr::None;
}

std::shared_ptr<MemFileData>& MemHost::file(const std::string& path) {
  auto& p = files_[path];
  if (!p) p = std::make_shared<MemFileData>();
  return p;
}

std::vector<uint8_t> MemHost::bytes(const std::string& path) const {
  // Uses find, so asking for a missing file doesn't create it; the result is then empty, just as
  // for an empty file.
  auto it = files_.find(path);
  return it == files_.end() ? std::vector<uint8_t>{} : it->second->bytes;
}

}  // namespace cat
