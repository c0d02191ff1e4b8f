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
}

void HeldFile::drop() {
  holding_ = wanted_ = false;
  image_.clear();
}

size_t HeldFile::read(uint64_t offset, size_t recl, std::span<uint8_t> dest) const {
  if (offset >= image_.size()) return 0;
  const size_t have = static_cast<size_t>(std::min<uint64_t>(recl, image_.size() - offset));
  std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(offset), std::min(have, dest.size()), dest.begin());
  return have;
}

bool HeldFile::same(uint64_t offset, std::span<const uint8_t> record) const {
  return offset + record.size() <= image_.size() &&
         std::equal(record.begin(), record.end(), image_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void HeldFile::store(int32_t rec, uint64_t offset, std::span<const uint8_t> record) {
  const uint64_t end = offset + record.size();
  if (image_.size() < end) image_.resize(end, 0);
  std::copy(record.begin(), record.end(), image_.begin() + static_cast<std::ptrdiff_t>(offset));
  changed_.push_back(rec);
}

void HeldFile::takeChanged(std::vector<int32_t>& into) {
  // The two lists trade places, so that neither is made again.
  into.clear();
  std::swap(into, changed_);
}

}  // namespace cat
