// What the machine's hosts share of an open file, over the OS's own single reads and writes
// (system_host_posix.cpp, system_host_windows.cpp, and the files that file_probe opens for
// reading): a read of all that is asked up to the end of the file, and, for a file opened to be
// written, the write of a whole buffer with the one rule for a write cut short.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace cat {

class MachineFile : public HostFile {
 public:
  // Reads up to n bytes at offset, one OS read after another, until n or the end of the file.
  int64_t read(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) final;

 protected:
  // One OS read of up to n bytes at offset: the bytes read, 0 at the end of the file, -1 with
  // err set on an error.
  virtual int64_t readSome(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) = 0;
};

// A file opened for reading only: every write refused as read-only, nothing to sync.
class ReadOnlyMachineFile : public MachineFile {
 public:
  bool write(uint64_t, const uint8_t*, size_t, HostErr& err) final;
  bool truncate(uint64_t, HostErr& err) final;
  bool sync(HostErr&) final { return true; }
};

// A file that may be written.
class WritableMachineFile : public MachineFile {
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
