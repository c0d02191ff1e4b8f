// A folder read once, for the tools that look at every file in it (check, scan): its regular
// files in byte order of their names, the start of each (what a directory header and a map
// header need), and steady name listings for the lookups made in it meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/format.h"
#include "platform/dosname.h"

namespace cat::report {

struct FileStart {
  bool readable = false;
  size_t got = 0;                  // bytes of the map header's length that the file holds
  std::array<uint8_t, DIR_ENTRY_BYTES> head{};  // its first bytes: a directory header entry's
  int type = 0, rows = 0, cols = 0, items = 0, subj = 0;  // the map header's words, when it is whole
  bool wholeHeader() const { return got == MAP_HEADER_BYTES; }
};

// The start of one file, read now.
FileStart readStart(const std::string& path);

class FolderSnapshot {
 public:
  explicit FolderSnapshot(const std::string& folder);
  // The same from names with what each is, listed by the caller already.
  FolderSnapshot(const std::string& folder, std::vector<std::pair<std::string, PathKind>> names);
  const std::string& folder() const { return folder_; }
  const std::vector<std::string>& files() const { return files_; }
  // The start of a file of the folder by its name there, or null.
  const FileStart* start(const std::string& name) const;
  // The start of the file at a host path: the snapshot's when it lies in the folder, else read now.
  FileStart startAt(const std::string& hostPath) const;
  // Name lookups in the folder as catmnt makes them; the folder does not change meanwhile.
  std::string resolve(const std::string& name, PathKind& kind) { return listings_.resolve(folder_, name, kind); }

 private:
  std::string folder_, prefix_;
  FolderListings listings_;
  std::vector<std::string> files_;
  std::unordered_map<std::string, FileStart> starts_;
  void readStarts();
};

}  // namespace cat::report
