// The guarded host.
#include "guarded_host.h"

#include <algorithm>
#include <array>

#include "files/format.h"

namespace cat {

namespace {

// A file read from the first bytes that were read of it a moment ago; what lies past them (a file
// that held a whole map header may hold more) is read from the file itself, opened when first
// needed.
class ServedFile final : public HostFile {
 public:
  ServedFile(std::string path, std::span<const uint8_t> head) : path_(std::move(path)), size_(std::min(head.size(), head_.size())) {
    std::copy_n(head.begin(), size_, head_.begin());
  }
  int64_t read(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) override {
    err = HostErr::None;
    if (offset + n <= size_ || size_ < MAP_HEADER_BYTES) {
      // Within the bytes read, or a file that held fewer: its end was there.
      const size_t from = static_cast<size_t>(std::min<uint64_t>(offset, size_));
      const size_t got = std::min(n, size_ - from);
      std::copy_n(head_.begin() + static_cast<std::ptrdiff_t>(from), got, buf);
      return static_cast<int64_t>(got);
    }
    if (!file_) {
      FileFacts facts;
      file_ = openForReading(path_, facts, err);
      if (!file_) return -1;
    }
    return file_->read(offset, buf, n, err);
  }
  bool write(uint64_t, const uint8_t*, size_t, HostErr& err) override {
    err = HostErr::Access;
    return false;
  }
  bool truncate(uint64_t, HostErr& err) override {
    err = HostErr::Access;
    return false;
  }
  bool sync(HostErr& err) override {
    err = HostErr::None;
    return true;
  }

 private:
  std::string path_;
  std::array<uint8_t, MAP_HEADER_BYTES> head_{};
  size_t size_;
  std::unique_ptr<HostFile> file_;
};

}  // namespace

std::string GuardedHost::resolve(const std::string& dosName) {
  listed_.clear();
  const bool share = shareNext_;
  shareNext_ = false;
  if (listing_ != nullptr) {
    bool file = false;
    std::string p = listing_->path(dosName, file);
    if (file) {
      listed_ = p;
      lastByInner_ = false;
      return p;
    }
  }
  if (share && lastByInner_) inner_.shareNextLook();
  lastByInner_ = true;
  return inner_.resolve(dosName);
}

bool GuardedHost::isFile(const std::string& path) {
  if (!listed_.empty() && path == listed_) {
    listed_.clear();
    return true;
  }
  return copied(path) || inner_.isFile(path);
}

void GuardedHost::serveNext(const std::string& path, std::span<const uint8_t> bytes) {
  served_ = path;
  servedBytes_.assign(bytes.begin(), bytes.end());
}

void GuardedHost::copyOf(const std::string& path, std::vector<uint8_t> bytes) { copies_.file(path)->bytes = std::move(bytes); }

std::unique_ptr<HostFile> GuardedHost::open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                            HostErr& err) {
  if (copied(path)) return copies_.open(path, mode, false, false, err);
  if (readsOnly_) {
    mode = OpenMode::ReadOnly;  // every file as it is: none created, none written
    create = exclusive = false;
  }
  listed_.clear();
  if (mode == OpenMode::ReadOnly && !create && !served_.empty() && path == served_) {
    served_.clear();
    err = HostErr::None;
    return std::make_unique<ServedFile>(path, std::span<const uint8_t>(servedBytes_));
  }
  FileFacts facts;
  std::unique_ptr<HostFile> f;
  if (mode == OpenMode::ReadOnly && !create) {
    f = openForReading(path, facts, err);
  } else {
    facts = probePath(path);
    if (facts.kind == FileKind::Missing && facts.reason.empty() && create) return inner_.open(path, mode, create, exclusive, err);
    if (facts.readable()) return inner_.open(path, mode, create, exclusive, err);
    err = facts.kind == FileKind::Missing ? HostErr::NotFound : HostErr::Access;
  }
  if (!f && facts.kind != FileKind::Missing) refused_[path] = facts;
  return f;
}

}  // namespace cat
