// What the machine's two hosts share of an open file: the write of all of a buffer, with the
// one rule for a write cut short, over the OS's own single writes, size and truncation
// (system_host_posix.cpp, system_host_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace cat {

class MachineFile : public HostFile {
 public:
  // Writes all n bytes at offset, one OS write after another. A write cut short (the disk full,
  // or any error after some bytes went out) leaves no part-record beyond the file's old end: the
  // file is cut back to it, and a cut that fails is reported as an I/O error in place of the
  // write's own error.
  bool write(uint64_t offset, const uint8_t* buf, size_t n, HostErr& err) final;
  bool truncate(uint64_t length, HostErr& err) final;

 protected:
  // One OS write of up to n bytes at offset: the bytes written; 0 when none could be written
  // and the OS names no error (a full disk); -1 with err set on an error.
  virtual int64_t writeSome(uint64_t offset, const uint8_t* buf, size_t n, HostErr& err) = 0;
  // The file's size, -1 when the OS cannot tell.
  virtual int64_t sizeNow() = 0;
  // Sets the file's length.
  virtual bool cut(uint64_t length, HostErr& err) = 0;

 private:
  int64_t size_ = -1;  // the file's size when known (learnt once: the session lock keeps other writers out)
};

}  // namespace cat
