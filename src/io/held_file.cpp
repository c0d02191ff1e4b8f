// The held copy of a direct file.
#include "io/held_file.h"

#include <algorithm>
#include <utility>

namespace cat {

void HeldFile::load(HostFile& file) {
  wanted_ = false;
  // The first piece, and when the file is larger the rest in one more read; room for the whole
  // copy is kept, so that it grows without being moved.
  Image image;
  image.reserve(bytes_);
  constexpr size_t kPiece = 64 * 1024;
  HostErr err = HostErr::None;
  const size_t piece = std::min(kPiece, bytes_);
  image.resize(piece);
  int64_t got = file.read(0, image.data(), piece, err);
  if (got < 0) return;
  if (static_cast<size_t>(got) == piece && piece < bytes_) {
    image.resize(bytes_);
    const int64_t more = file.read(piece, image.data() + piece, bytes_ - piece, err);
    if (more < 0) return;
    got += more;
  }
  image.resize(static_cast<size_t>(got));
  image_ = std::move(image);
  holding_ = true;
  changed_.clear();
  version_ = nextVersion();
}

void HeldFile::drop() {
  holding_ = wanted_ = false;
  image_.clear();
  version_ = nextVersion();
}

size_t HeldFile::read(uint64_t offset, size_t recl, std::span<uint8_t> dest) const {
  if (offset >= image_.size()) return 0;
  const size_t have = static_cast<size_t>(std::min<uint64_t>(recl, image_.size() - offset));
  std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(offset), std::min(have, dest.size()), dest.begin());
  return have;
}

bool HeldFile::same(uint64_t offset, std::span<const uint8_t> record, size_t lo, size_t hi, bool proved,
                    Change& differs) const {
  const size_t n = record.size();
  differs = {offset, offset + n};
  if (offset + n > image_.size()) return false;
  hi = std::min(hi, n);
  lo = std::min(lo, hi);
  const uint8_t* held = image_.data() + offset;
  const uint8_t* r = record.data();
  // The bytes outside [lo, hi) first: when they are as the copy holds them, only [lo, hi) can differ.
  if (!proved && (!std::equal(r, r + lo, held) || !std::equal(r + hi, r + n, held + hi))) return false;
  if (std::equal(r + lo, r + hi, held + lo)) return true;
  differs = {offset + lo, offset + hi};
  return false;
}

void HeldFile::store(uint64_t offset, std::span<const uint8_t> record, const Change& differs) {
  const uint64_t end = offset + record.size();
  Change stored = differs;
  if (image_.size() < end) {
    image_.resize(end, 0);
    stored = {offset, end};
  }
  std::copy(record.begin() + static_cast<std::ptrdiff_t>(stored.from - offset), record.begin() + static_cast<std::ptrdiff_t>(stored.to - offset),
            image_.begin() + static_cast<std::ptrdiff_t>(stored.from));
  changed_.push_back(stored);
  version_ = nextVersion();
}

void HeldFile::takeChanged(std::vector<Change>& into) {
  // The two lists trade places, so that neither is made again.
  into.clear();
  std::swap(into, changed_);
}

}  // namespace cat
