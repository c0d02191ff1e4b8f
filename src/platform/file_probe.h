// What a path is before a tool opens it for its content: the kind of file (a regular file, a
// folder, a FIFO, a device, a socket), whether it lies on a pseudo file system (proc, sys, dev
// and the like), its size and its identity (device and inode; on Windows the volume serial number
// and the file ID); the reading of a file's first bytes and the opening for reading, both of
// which never wait; and the standard streams kept open. file_probe_posix.cpp and
// file_probe_windows.cpp define the machine's own.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host.h"

namespace cat {

enum class FileKind : uint8_t { Missing, Regular, Folder, Fifo, CharDevice, BlockDevice, Socket, Other };

// One file of the machine, whatever the paths that lead to it.
struct FileId {
  uint64_t volume = 0;
  uint64_t file = 0;
  auto operator<=>(const FileId&) const = default;
};

struct FileFacts {
  FileKind kind = FileKind::Missing;
  bool link = false;    // the path itself is a symbolic link (or, on Windows, a reparse point)
  bool pseudo = false;  // it lies on a pseudo file system
  uint64_t size = 0;
  FileId id;
  // Why the facts could not be learnt: the system's words ("Permission denied"); empty when
  // they were (a missing path has kind Missing and no reason).
  std::string reason;
  // A file that a tool may read for its content.
  bool readable() const { return kind == FileKind::Regular && !pseudo && reason.empty(); }
};

// The facts of what the path leads to; `link` tells that the path itself is a link.
FileFacts probePath(const std::string& path);

// Reads up to n bytes from the start of the file at the path when it is a regular file on no
// pseudo file system, without ever waiting (a FIFO or a device is looked at, never opened for its
// content). got: the bytes read (fewer than n at the end of the file). False, with the facts
// saying why, when it was not read (no file that may be read, or a read error: reason says which).
// listedRegular: a folder's listing has just said that the path is a regular file, so it is opened
// (without waiting) and looked at through its descriptor only.
bool readStart(const std::string& path, uint8_t* buf, size_t n, size_t& got, FileFacts& facts, bool listedRegular = false);

// A regular file on no pseudo file system opened for reading, without waiting; null otherwise,
// with err and the facts saying why.
std::unique_ptr<HostFile> openForReading(const std::string& path, FileFacts& facts, HostErr& err);

}  // namespace cat
