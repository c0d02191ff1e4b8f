// A folder read once, for the tools that look at every file in it (check, scan, add --all): its
// regular files in byte order of their names with the start of each (what a directory header
// and a map header need, never more), the names that are no regular files with what they are,
// and steady name listings for the lookups made in it meanwhile (the folder does not change while
// it is read).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "common.h"
#include "platform/dosname.h"
#include "typed_names.h"

namespace cat::report {

class FolderSnapshot final : public names::NameLookup {
 public:
  explicit FolderSnapshot(const std::string& folder);
  // The same from names with what each is, listed by the caller already.
  FolderSnapshot(const std::string& folder, std::vector<std::pair<std::string, PathKind>> names);
  const std::string& folder() const { return folder_; }
  // The regular files, in byte order of their names.
  const std::vector<std::string>& files() const { return files_; }
  // The start of a regular file of the folder by its name there, or null.
  const tool::FileStart* start(const std::string& name) const;
  // The start of the file at a host path: the snapshot's when it lies in the folder, else read now.
  tool::FileStart startAt(const std::string& hostPath) const;
  // What is at a host path that a lookup gave: the snapshot's facts when it lies in the folder.
  FileFacts factsAt(const std::string& hostPath, PathKind kind) const;
  // Name lookups in the folder as catmnt makes them.
  std::string resolve(const std::string& name, PathKind& kind) { return listings_.resolve(folder_, name, kind); }
  std::string path(const std::string& fileName, bool& file) override;
  // The host path of a name of the folder.
  std::string at(const std::string& name) const { return prefix_ + name; }

 private:
  std::string folder_, prefix_;
  FolderListings listings_;
  std::vector<std::string> files_;
  std::unordered_map<std::string, tool::FileStart> starts_;
  std::unordered_map<std::string, FileFacts> others_;  // names that are no regular files
  void readStarts();
  // The name in the folder of a host path that lies in it, or "".
  std::string inFolder(const std::string& hostPath) const;
};

}  // namespace cat::report
