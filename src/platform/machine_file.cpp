// The read up to the end, the refusals of a read-only file, and the write of a whole buffer with
// the rule for a write cut short, for both machine hosts.
#include "platform/machine_file.h"

#include <algorithm>

namespace cat {

int64_t MachineFile::read(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) {
  size_t got = 0;
  while (got < n) {
    const int64_t r = readSome(offset + got, buf + got, n - got, err);
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(got);
}

bool ReadOnlyMachineFile::write(uint64_t, const uint8_t*, size_t, HostErr& err) {
  err = HostErr::ReadOnly;
  return false;
}

bool ReadOnlyMachineFile::truncate(uint64_t, HostErr& err) {
  err = HostErr::ReadOnly;
  return false;
}

bool WritableMachineFile::write(uint64_t offset, const uint8_t* buf, size_t n, HostErr& err) {
  if (size_ < 0) size_ = sizeNow();
  const int64_t before = size_;
  size_t done = 0;
  while (done < n) {
    const int64_t w = writeSome(offset + done, buf + done, n - done, err);
    if (w <= 0) {
      if (w == 0) err = HostErr::DiskFull;
      if (before >= 0 && done > 0 && offset + done > static_cast<uint64_t>(before)) {
        HostErr cutErr = HostErr::None;
        if (!cut(static_cast<uint64_t>(before), cutErr)) {
          err = HostErr::Io;
          size_ = -1;
        }
      }
      return false;
    }
    done += static_cast<size_t>(w);
  }
  if (size_ >= 0) size_ = std::max<int64_t>(size_, static_cast<int64_t>(offset + n));
  return true;
}

bool WritableMachineFile::truncate(uint64_t length, HostErr& err) {
  size_ = -1;
  return cut(length, err);
}

}  // namespace cat
