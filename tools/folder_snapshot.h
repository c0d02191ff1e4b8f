// A folder read once, for the tools that look at every file in it (check, scan, add --all): its
// regular files in byte order of their names with the start of each (what a directory header
// and a map header need, never more), the names that are no regular files with what they are,
// and steady name listings for the lookups made in it meanwhile (the folder does not change while
// it is read). add --all reads each file's start when it comes to the file, and hands its bytes
// on to ADD, so that each map file is opened and read once.
#pragma once

#include <array>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common.h"
#include "platform/dosname.h"
#include "typed_names.h"

namespace cat::report {

class FolderSnapshot final : public names::NameLookup {
 public:
  // onDemand: a file's start is read when it is first asked for (start()), not all at once; a
  // file that the listing tells regular counts as one until then.
  explicit FolderSnapshot(const std::string& folder, bool onDemand = false);
  // The same from names with what each is, listed by the caller already.
  FolderSnapshot(const std::string& folder, std::vector<std::pair<std::string, PathKind>> names);
  const std::string& folder() const { return folder_; }
  // The regular files, in byte order of their names.
  const std::vector<std::string>& files() const { return files_; }
  // The start of a regular file of the folder by its name there, or null.
  const tool::FileStart* start(const std::string& name);
  // The same by its place among files().
  const tool::FileStart& startOf(size_t place);
  // The bytes read for the start of the file of that name (at most a map header's), when it was
  // the last one read on demand; else empty.
  std::span<const uint8_t> bytesRead(const std::string& name) const;
  // The start of the file at a host path: the snapshot's when it lies in the folder, else read
  // (once) now.
  const tool::FileStart& startAt(const std::string& hostPath);
  // What is at a host path that a lookup gave: the snapshot's facts when it lies in the folder,
  // else looked at (once) now.
  const FileFacts& factsAt(const std::string& hostPath, PathKind kind);
  // Name lookups in the folder as catmnt makes them.
  std::string resolve(const std::string& name, PathKind& kind) { return listings_.resolve(folder_, name, kind); }
  // The host path that a lookup of the name gives (a regular file of the folder by its own name
  // at once).
  std::string pathOf(const std::string& name) {
    if (listedFile(name) != nullptr) return at(name);
    PathKind kind = PathKind::Unknown;
    return resolve(name, kind);
  }
  std::string path(const std::string& fileName, bool& file) override;
  // The host path of a name of the folder.
  std::string at(const std::string& name) const { return prefix_ + name; }

 private:
  template <class T>
  using ByName = std::unordered_map<std::string, T>;
  std::string folder_, prefix_;
  FolderListings listings_;
  std::vector<std::string> files_;
  std::vector<tool::FileStart> starts_;  // of the files, in their order
  bool onDemand_ = false;
  std::vector<bool> unread_;            // on demand: the start is still to be read
  std::string lastRead_;                // on demand: the file read last, and its first bytes
  std::array<uint8_t, MAP_HEADER_BYTES> lastBytes_{};
  size_t lastGot_ = 0;
  ByName<uint32_t> index_;              // a file's place among them by its name
  ByName<FileFacts> others_;            // names of the folder that are no regular files
  ByName<tool::FileStart> outside_;    // files elsewhere, read when asked for
  ByName<FileFacts> looked_;           // paths elsewhere, looked at when asked for
  const FileFacts missing_{};
  // Whether a lookup of a regular file of the folder by its own name gives the path at() gives
  // (told by one lookup: the folder's part of the path is the same for each such name).
  bool atIsLookup_ = false;
  void readStarts();
  // The place among the files of a regular file of the folder named so, when a lookup of that
  // name gives at(name); else null.
  const uint32_t* listedFile(const std::string& name) const;
  // The name in the folder of a host path that lies in it, or "".
  std::string inFolder(const std::string& hostPath) const;
};

}  // namespace cat::report
