// The held copy of a direct file: its first bytes in memory, the stretches written to it since the
// directory routines last asked, and when the copy is to be made (once the session turns out to
// read more than a few records).
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "platform/host.h"

namespace cat {

// An allocator whose elements made without a value are left as they are: a copy's bytes are
// read into it, so that they are not first set to zero.
template <class T>
struct UninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  UninitAllocator() = default;
  template <class U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}  // NOLINT: as allocators convert
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

class HeldFile {
 public:
  using Image = std::vector<uint8_t, UninitAllocator<uint8_t>>;
  // Bytes [from, to) of the file that a write changed.
  struct Change {
    uint64_t from = 0;
    uint64_t to = 0;
  };
  static constexpr int kReadsBeforeHolding = 2;

  // The file's first bytes (all that its format can use) are to be held once more than a few of
  // its records were read from the file itself.
  void want(size_t bytes) {
    wanted_ = true;
    reads_ = 0;
    bytes_ = bytes;
  }
  bool wanted() const { return wanted_; }
  bool holding() const { return holding_; }
  // Counts a record read while the file is wanted: true when it is time to hold it.
  bool countRead() { return wanted_ && ++reads_ > kReadsBeforeHolding; }
  // Reads the file's first bytes into memory. A file that cannot be read whole is not held, and
  // is not asked for again.
  void load(HostFile& file);
  // Drops the copy for good: the file is read again from then on.
  void drop();

  // True when the copy answers for the bytes up to end.
  bool covers(uint64_t end) const { return holding_ && end <= bytes_; }
  // Copies what the record of recl bytes at the offset holds into dest, up to dest's length; the
  // number of the record's bytes that the copy holds.
  size_t read(uint64_t offset, size_t recl, std::span<uint8_t> dest) const;
  // True when the copy holds these bytes at the offset already. Else `differs` is the stretch of
  // the record that the copy does not hold as it is: [lo, hi) when the writer's word that nothing
  // else may differ holds, the whole record otherwise. The word is checked unless `proved` (the
  // writer took the record from the copy at the version it still has, and changed [lo, hi) only).
  bool same(uint64_t offset, std::span<const uint8_t> record, size_t lo, size_t hi, bool proved, Change& differs) const;
  // A record written to the file: the stretch of it that differs (from same()) goes into the copy
  // and the list of changes.
  void store(uint64_t offset, std::span<const uint8_t> record, const Change& differs);

  // The copy's state: a number that no other state of any copy in the process has had, taken
  // anew whenever the copy changes (loaded, stored into, dropped); never 0. Bytes taken from the
  // copy at one version are still its bytes while the version stays.
  uint64_t version() const { return version_; }

  // The copy, or null when the file is not held.
  const Image* image() const { return holding_ ? &image_ : nullptr; }
  // The stretches written to the copy since last asked, into `into` (its old content dropped).
  void takeChanged(std::vector<Change>& into);

 private:
  bool wanted_ = false;          // to be held once more than a few records are read
  int reads_ = 0;                // records read from the file itself meanwhile
  bool holding_ = false;         // the file is held in memory
  size_t bytes_ = 0;             // the bytes that are held at most
  Image image_;                  // its first bytes, up to bytes_
  std::vector<Change> changed_;  // stretches written since takeChanged
  uint64_t version_ = nextVersion();

  static uint64_t nextVersion() noexcept {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
  }
};

}  // namespace cat
