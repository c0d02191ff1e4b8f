// What the folder listings ask of the machine: a folder's time stamp, its names, what one path is,
// and the time now. folder_os_posix.cpp and folder_os_windows.cpp define the machine's own; tests
// give one of their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cat {

// What a path is, as far as the disk tells.
enum class PathKind : uint8_t { Unknown, File, Other, Missing };

// Where a folder's names go as the folder is read, one at a time.
class NameSink {
 public:
  virtual void add(std::string_view name, PathKind kind) = 0;

 protected:
  ~NameSink() = default;
};

class FolderOs {
 public:
  virtual ~FolderOs() = default;
  // The folder's last modification time in nanoseconds since 1970 (UTC); false when the path is
  // no folder.
  virtual bool stamp(const std::string& folder, int64_t& ns) = 0;
  // The folder's names (without "." and "..") with what each is, each handed on as it is read;
  // false when the folder cannot be read.
  virtual bool list(const std::string& folder, NameSink& into) = 0;
  // The same into a list.
  bool listNames(const std::string& folder, std::vector<std::pair<std::string, PathKind>>& names) {
    struct Into final : NameSink {
      explicit Into(std::vector<std::pair<std::string, PathKind>>& n) : names(n) {}
      void add(std::string_view name, PathKind kind) override { names.emplace_back(std::string(name), kind); }
      std::vector<std::pair<std::string, PathKind>>& names;
    } into(names);
    return list(folder, into);
  }
  // What the path is, its last part matched as the disk matches names; Missing when nothing is
  // there, Unknown when the disk cannot tell.
  virtual PathKind look(const std::string& path) = 0;
  // The time now, in nanoseconds since 1970 (UTC).
  virtual int64_t now() = 0;
  // How closely the folder's file system follows a change in the folder's stamp, asked once per
  // folder: a name that comes at least this long after the stamp it finds (by now()'s clock)
  // gives the folder a new one; 0 where the stamp proves nothing of the kind (a file system
  // whose folder times are not known here).
  virtual int64_t stampTick(const std::string&) { return 0; }
  // Waits this long (at most a few of the ticks above).
  virtual void wait(int64_t) {}
  // A folder held open, so that its stamp is read without looking its path up again: a handle,
  // or -1 where the machine holds none. stampHeld is stamp for the folder held, as it is whatever
  // its path comes to name.
  virtual int hold(const std::string&) { return -1; }
  virtual bool stampHeld(int, int64_t&) { return false; }
  virtual void release(int) {}
};

// The machine's own.
FolderOs& machineFolders();

}  // namespace cat
