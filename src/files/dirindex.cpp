// The directory index.
#include "files/dirindex.h"

#include <algorithm>

#include "io/coding.h"

namespace cat {

namespace {
constexpr int32_t kPerRecord = 16;
constexpr int32_t kLastIndex = 32767;

uint64_t hashOf(const DirIndex::Key& k) {
  uint64_t h = 1469598103934665603ull;
  for (Word w : k) {
    h ^= static_cast<uint16_t>(w);
    h *= 1099511628211ull;
  }
  return h ^ (h >> 29);
}
}  // namespace

DirIndex::Key DirIndex::keyOfEntry(CWords entry) {
  std::array<Word, 16> copy{};
  copyWords(copy, entry, 16);
  UNPKCH(copy, 16);
  Key k{};
  std::copy_n(copy.begin(), 8, k.begin());
  return k;
}

size_t DirIndex::slotOf(const Key& key) const { return static_cast<size_t>(hashOf(key)) & (slots_.size() - 1); }

void DirIndex::insert(int32_t index) {
  for (size_t s = slotOf(keys_[static_cast<size_t>(index)]);; s = (s + 1) & (slots_.size() - 1)) {
    if (slots_[s] <= 0) {
      if (slots_[s] < 0) --removed_;
      slots_[s] = index;
      ++used_;
      return;
    }
  }
}

void DirIndex::erase(int32_t index) {
  for (size_t s = slotOf(keys_[static_cast<size_t>(index)]); slots_[s] != 0; s = (s + 1) & (slots_.size() - 1)) {
    if (slots_[s] == index) {
      slots_[s] = -1;
      --used_;
      ++removed_;
      return;
    }
  }
}

void DirIndex::rebuild() {
  size_t size = 64;
  while (size < static_cast<size_t>(entries_ + 1) * 2 + 2) size *= 2;
  slots_.assign(size, 0);
  used_ = removed_ = 0;
  for (int32_t e = 2; e <= entries_; ++e) insert(e);
}

void DirIndex::readKey(int32_t e, std::span<const uint8_t> image) {
  std::array<Word, 16> entry{};
  decodeWords(image.subspan(static_cast<size_t>(e - 1) * 32, 32), entry);
  keys_[static_cast<size_t>(e)] = keyOfEntry(entry);
}

void DirIndex::update(std::span<const uint8_t> image, const std::vector<int32_t>& changed) {
  const int32_t records = static_cast<int32_t>(image.size() / 512);
  const int32_t entries = std::min(records * kPerRecord, kLastIndex);
  if (!built_ || changed.size() > 256 || entries < entries_) {
    // A fresh index over the whole copy.
    built_ = true;
    entries_ = entries;
    keys_.reserve(kLastIndex + 1);  // room to grow without moving
    keys_.assign(static_cast<size_t>(entries_) + 1, Key{});
    for (int32_t e = 2; e <= entries_; ++e) readKey(e, image);
    rebuild();
    return;
  }
  // The entries of the records written, and of the records that the file has grown by.
  std::vector<int32_t> recs(changed);
  std::sort(recs.begin(), recs.end());
  recs.erase(std::unique(recs.begin(), recs.end()), recs.end());
  std::vector<int32_t> touched;
  auto entriesOf = [&](int32_t r, int32_t upTo, auto&& f) {
    for (int32_t e = std::max(2, (r - 1) * kPerRecord + 1); e <= std::min(r * kPerRecord, upTo); ++e) f(e);
  };
  for (int32_t r : recs) entriesOf(r, entries_, [&](int32_t e) { erase(e); });
  const int32_t was = entries_;
  entries_ = entries;
  keys_.resize(static_cast<size_t>(entries_) + 1, Key{});
  for (int32_t r : recs) entriesOf(r, was, [&](int32_t e) { touched.push_back(e); });
  for (int32_t e = std::max(2, was + 1); e <= entries_; ++e) touched.push_back(e);
  for (int32_t e : touched) readKey(e, image);
  if ((used_ + removed_ + touched.size()) * 2 > slots_.size()) {
    rebuild();
  } else {
    for (int32_t e : touched) insert(e);
  }
}

int32_t DirIndex::find(const Key& key, int32_t limit) const {
  int32_t best = 0;
  if (!slots_.empty()) {
    for (size_t s = slotOf(key); slots_[s] != 0; s = (s + 1) & (slots_.size() - 1)) {
      const int32_t e = slots_[s];
      if (e > 0 && e <= limit && (best == 0 || e < best) && keys_[static_cast<size_t>(e)] == key) best = e;
    }
  }
  if (best != 0) return best;
  // Entries past the whole records of the file read as zeros.
  const int32_t beyond = std::max(2, entries_ + 1);
  if (key == Key{} && beyond <= limit) return beyond;
  return 0;
}

}  // namespace cat
