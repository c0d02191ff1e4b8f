// The held copy of a direct file: its first bytes in memory, the records written to it since the
// directory routines last asked, and when the copy is to be made (once the session turns out to
// read more than a few records).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/host.h"

namespace cat {

class HeldFile {
 public:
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
  // True when the copy holds these bytes at the offset already.
  bool same(uint64_t offset, std::span<const uint8_t> record) const;
  // A record written to the file: it goes into the copy and the list of changed records.
  void store(int32_t rec, uint64_t offset, std::span<const uint8_t> record);

  // The copy, or null when the file is not held.
  const std::vector<uint8_t>* image() const { return holding_ ? &image_ : nullptr; }
  // The records written to the copy since last asked.
  std::vector<int32_t> takeChanged();

 private:
  bool wanted_ = false;          // to be held once more than a few records are read
  int reads_ = 0;                // records read from the file itself meanwhile
  bool holding_ = false;         // the file is held in memory
  size_t bytes_ = 0;             // the bytes that are held at most
  std::vector<uint8_t> image_;   // its first bytes, up to bytes_
  std::vector<int32_t> changed_; // held records written since takeChanged
};

}  // namespace cat
