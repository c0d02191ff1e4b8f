// The directory index.
#include "files/dirindex.h"

#include <algorithm>

#include "files/format.h"
#include "io/coding.h"

namespace cat {

namespace {

// Every bit of the key reaches the low bits that pick the slot (names that differ only in their
// last characters must not share a cluster).
uint64_t hashOf(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdull;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ull;
  return k ^ (k >> 33);
}
}  // namespace

DirIndex::Key DirIndex::keyOfEntry(const uint8_t* entry) {
  Key k{};
  for (size_t i = 0; i < 4; ++i) {
    const uint16_t m = static_cast<uint16_t>(mag16(getWord(entry + 2 * i)));
    k[2 * i] = static_cast<Word>(m & 0xFF);
    k[2 * i + 1] = static_cast<Word>(m >> 8);
  }
  if (getWord(entry) < 0) k[0] = wrap16(-static_cast<int32_t>(k[0]));
  return k;
}

bool DirIndex::pack(const Key& key, Packed& out) {
  out = 0;
  // Characters of 0 to 127 (names as typed): each is its byte.
  uint16_t any = 0;
  for (size_t i = 0; i < 8; ++i) any = static_cast<uint16_t>(any | static_cast<uint16_t>(key[i]));
  if (any < 0x80) {
    for (size_t i = 0; i < 8; ++i) out |= static_cast<Packed>(key[i]) << (8 * i);
    return true;
  }
  for (size_t i = 0; i < 8; ++i) {
    const int32_t k = key[i];
    int32_t byte = k;
    if (i == 0) {
      if (k < -255 || k > 255) return false;
      byte = k < 0 ? -k : k;
    } else if (i % 2 == 1) {
      // A second byte of a word: at most 128, and 128 only over a first byte of 0.
      if (k < 0 || k > 128 || (k == 128 && key[i - 1] != 0)) return false;
      if (i == 1 && key[0] < 0) {
        if (k == 128) return false;
        byte = k | 0x80;
      }
    } else if (k < 0 || k > 255) {
      return false;
    }
    out |= static_cast<Packed>(byte) << (8 * i);
  }
  return true;
}

DirIndex::Packed DirIndex::packedOfRaw(uint64_t raw) {
  if ((raw & 0x8000800080008000ull) == 0) return raw;  // no negative word: the bytes are the key
  Packed out = 0;
  for (size_t i = 0; i < 4; ++i) {
    const Word w = static_cast<Word>(static_cast<uint16_t>(raw >> (16 * i)));
    out |= static_cast<Packed>(static_cast<uint16_t>(mag16(w))) << (16 * i);
  }
  // The first character is negative when the first word is and its low byte is not 0.
  if ((raw & 0x8000) != 0 && (out & 0xFF) != 0) out |= 0x8000;
  return out;
}

size_t DirIndex::slotOf(Packed key) const { return static_cast<size_t>(hashOf(key)) & (slots_.size() - 1); }

// The table holds one slot a key: the lowest index that has it and how many have it, so that
// many entries with one key (the zeros of a file grown far past its maps) cost one slot.
size_t DirIndex::slotFor(Packed key) const {
  size_t s = slotOf(key);
  for (; slots_[s].first != 0; s = (s + 1) & (slots_.size() - 1))
    if (slots_[s].first > 0 && slots_[s].key == key) return s;
  return s;
}

void DirIndex::insert(int32_t index) {
  const Packed key = keyOf(index);
  // One walk from the key's slot: the slot that holds the key, else for a new key the first
  // removed slot on the way, or the empty one that ends the walk.
  const size_t mask = slots_.size() - 1;
  size_t s = slotOf(key), reuse = slots_.size();
  for (; slots_[s].first != 0; s = (s + 1) & mask) {
    Slot& slot = slots_[s];
    if (slot.first > 0 && slot.key == key) {
      ++slot.count;
      slot.first = std::min(slot.first, index);
      return;
    }
    if (slot.first < 0 && reuse == slots_.size()) reuse = s;
  }
  if (reuse != slots_.size()) {
    s = reuse;
    --removed_;
  }
  slots_[s] = {key, index, 1};
  ++used_;
}

void DirIndex::erase(int32_t index) {
  const Packed key = keyOf(index);
  const size_t s = slotFor(key);
  Slot& slot = slots_[s];
  if (slot.first <= 0) return;
  if (--slot.count == 0) {
    slot.first = -1;
    --used_;
    ++removed_;
    return;
  }
  if (slot.first != index) return;
  // The next entry in the table with the key; entries after those in the table are not looked at.
  for (int32_t e = index + 1; e <= inTable_; ++e)
    if (keyOf(e) == key) {
      slot.first = e;
      return;
    }
}

void DirIndex::rebuild() {
  size_t size = 64;
  while (size < static_cast<size_t>(entries_ + 1) * 3 / 2 + 2) size *= 2;  // at most two thirds full
  slots_.assign(size, Slot{});
  used_ = removed_ = 0;
  inTable_ = entries_;
  for (int32_t e = 2; e <= entries_; ++e) insert(e);
}

bool DirIndex::readKey(int32_t e, std::span<const uint8_t> image, bool inTable) {
  // An entry cut short by the end of the file reads as zeros after the bytes it has.
  const size_t off = dir_entry_pos(e);
  const size_t have = off < image.size() ? std::min<size_t>(8, image.size() - off) : 0;
  const uint8_t* p = have > 0 ? image.data() + off : nullptr;
  uint64_t raw = 0;
  if (have == 8) {
    raw = get64(p);
  } else {
    for (size_t i = have; i-- > 0;) raw = (raw << 8) | p[i];
  }
  if (inTable) {
    if (raw_[static_cast<size_t>(e)] == raw) return false;
    erase(e);  // under its old key
  }
  raw_[static_cast<size_t>(e)] = raw;
  return true;
}

void DirIndex::update(std::span<const uint8_t> image, const std::vector<HeldFile::Change>& changed) {
  // Every entry of which the file holds a byte; those after it read as zeros.
  const size_t reached = (image.size() + DIR_ENTRY_BYTES - 1) / DIR_ENTRY_BYTES;
  const int32_t entries = static_cast<int32_t>(std::min<size_t>(reached, DIR_LAST_INDEX_MAX));
  if (!built_ || changed.size() > 256 || entries < entries_) {
    // A fresh index over the whole copy.
    built_ = true;
    entries_ = entries;
    raw_.reserve(DIR_LAST_INDEX_MAX + 1);
    raw_.assign(static_cast<size_t>(entries_) + 1, 0);
    // The entries whose first 8 bytes the copy holds, read at once; the one cut short after them.
    const int32_t whole = image.size() >= 8 ? static_cast<int32_t>(std::min<size_t>((image.size() - 8) / DIR_ENTRY_BYTES + 1, static_cast<size_t>(entries_))) : 0;
    int32_t e = 2;
    for (; e <= whole; ++e) raw_[static_cast<size_t>(e)] = get64(image.data() + dir_entry_pos(e));
    for (; e <= entries_; ++e) readKey(e, image, false);
    rebuild();
    return;
  }
  // Nothing written, the file as long: the index is as it was.
  if (changed.empty() && entries == entries_) return;
  // The entries written whose names changed, and those of the records that the file has grown by.
  std::vector<int32_t>& touched = touched_;
  touched.clear();
  const int32_t was = entries_;
  entries_ = entries;
  raw_.resize(static_cast<size_t>(entries_) + 1, 0);
  const size_t whole = image.size() >= 8 ? (image.size() - 8) / DIR_ENTRY_BYTES + 1 : 0;  // entries with 8 bytes
  const uint8_t* const bytes = image.data();
  for (const HeldFile::Change& c : changed) {
    if (c.to <= c.from) continue;
    // The entries that the stretch reaches into.
    const auto first = static_cast<int32_t>(std::min<uint64_t>(c.from / DIR_ENTRY_BYTES + 1, DIR_LAST_INDEX_MAX + 1));
    const auto last = static_cast<int32_t>(std::min<uint64_t>((c.to - 1) / DIR_ENTRY_BYTES + 1, DIR_LAST_INDEX_MAX));
    const int32_t from = std::max(DIR_FIRST_MAP, first), to = std::min(last, was);
    if (from > to) continue;
    // Most entries written keep their names: their first 8 bytes, read at once, say so.
    const int32_t plain = std::min<int32_t>(to, static_cast<int32_t>(std::min<size_t>(whole, DIR_LAST_INDEX_MAX)));
    int32_t e = from;
    for (; e <= plain; ++e)
      if (get64(bytes + dir_entry_pos(e)) != raw_[static_cast<size_t>(e)] && readKey(e, image, true)) touched.push_back(e);
    for (; e <= to; ++e)
      if (readKey(e, image, true)) touched.push_back(e);
  }
  for (int32_t e = std::max(2, was + 1); e <= entries_; ++e) {
    readKey(e, image, false);
    touched.push_back(e);
  }
  if ((used_ + removed_ + touched.size()) * 3 > slots_.size() * 2) {
    rebuild();
  } else {
    for (int32_t e : touched) insert(e);
    inTable_ = entries_;
  }
}

int32_t DirIndex::scan(std::span<const uint8_t> image, const Key& key, int32_t from, int32_t limit) {
  // An entry whose first four words are not negative has the key of its first 8 bytes: those are
  // compared as one number, and only entries with a negative word among them are unpacked.
  bool plain = true;
  uint64_t want = 0;
  for (int i = 7; i >= 0; --i) {
    plain = plain && key[static_cast<size_t>(i)] >= 0 && key[static_cast<size_t>(i)] <= 255;
    want = (want << 8) | static_cast<uint8_t>(key[static_cast<size_t>(i)]);
  }
  plain = plain && (want & 0x8000800080008000ull) == 0;
  const int32_t whole = static_cast<int32_t>(std::min<size_t>(image.size() / DIR_ENTRY_BYTES, DIR_LAST_INDEX_MAX));
  int32_t e = std::max(from, 2);
  for (; e <= std::min(limit, whole); ++e) {
    const uint8_t* p = image.data() + dir_entry_pos(e);
    const uint64_t raw = get64(p);
    if (plain && raw == want) return e;
    if ((raw & 0x8000800080008000ull) != 0 && keyOfEntry(p) == key) return e;
  }
  // An entry cut short by the end of the file, then entries that read as zeros.
  for (; e <= limit; ++e) {
    std::array<uint8_t, 8> p{};
    const size_t off = dir_entry_pos(e);
    if (off < image.size()) std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(off), std::min<size_t>(8, image.size() - off), p.begin());
    if (keyOfEntry(p.data()) == key) return e;
    if (off >= image.size()) return key == Key{} ? e : 0;
  }
  return 0;
}

int32_t DirIndex::find(const Key& key, int32_t limit) const {
  Packed packed = 0;
  if (!pack(key, packed)) return 0;  // no stored entry has this key
  if (!slots_.empty()) {
    const Slot& slot = slots_[slotFor(packed)];
    if (slot.first > 0) return slot.first <= limit ? slot.first : 0;
  }
  // Entries past the end of the file read as zeros.
  const int32_t beyond = std::max(2, entries_ + 1);
  if (packed == 0 && beyond <= limit) return beyond;  // only the key of zeros packs to 0
  return 0;
}

}  // namespace cat
