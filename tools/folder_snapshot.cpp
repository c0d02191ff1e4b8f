// A folder read once.
#include "folder_snapshot.h"

namespace cat::report {

namespace {
// "a" and "a/" both give "a/". An empty folder stays empty, so a name put after it remains
// relative instead of starting at the root.
std::string withSlash(const std::string& folder) { return folder.empty() || folder.back() == '/' ? folder : folder + "/"; }
// A name that a lookup takes as it stands, as one name of its folder: the exact name wins there.
bool onePart(std::string_view n) {
  // A backslash counts as a separator too, so "a\b" is not taken as one name.
  for (const char c : n)
    if (c == '/' || c == '\\') return false;
  return !n.empty() && n != "." && n != "..";
}
}  // namespace

// onDemand_ has to be set before readStarts() runs, because that decides which files are opened
// now and which wait for startOf().
FolderSnapshot::FolderSnapshot(const std::string& folder, bool onDemand)
    : folder_(folder), prefix_(withSlash(folder)), onDemand_(onDemand) {
  listings_.holdSteady();
  readStarts();
}

FolderSnapshot::FolderSnapshot(const std::string& folder, std::vector<std::pair<std::string, PathKind>> names)
    : folder_(folder), prefix_(withSlash(folder)) {
  listings_.holdSteady();
  // The given names must be in place before readStarts(), which walks the listing of this folder.
  listings_.adopt(folder_, std::move(names));
  readStarts();
}

// A null result does not mean that the file is missing, only that the listing cannot answer;
// path() then goes through resolve().
const uint32_t* FolderSnapshot::listedFile(const std::string& name) const {
  if (!atIsLookup_ || !onePart(name)) return nullptr;
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : &it->second;
}

// Sorts the listing in two: regular files go to files_ and starts_, which share one index that
// index_ finds by name, and the rest go to others_ with their facts alone. The arrays must grow
// together, or a name would lead to another file's start.
void FolderSnapshot::readStarts() {
  size_t names = 0;
  // This pass only counts, so the containers can be sized once before they are filled.
  listings_.eachName(folder_, [&names](std::string_view, PathKind) { ++names; });
  starts_.reserve(names);
  files_.reserve(names);
  index_.reserve(names);
  listings_.eachName(folder_, [&](std::string_view name, PathKind kind) {
    std::string n(name);
    if (kind == PathKind::Other) {  // a folder: never opened as a file
      FileFacts f;
      f.kind = FileKind::Folder;
      others_.emplace(std::move(n), f);
      return;
    }
    if (onDemand_ && kind == PathKind::File) {  // read when it is asked for
      tool::FileStart s;
      s.facts.kind = FileKind::Regular;
      // The index is taken before the push below, so it is that of the new element. The name is
      // copied here because files_ takes it by move at the end.
      index_.emplace(n, static_cast<uint32_t>(starts_.size()));
      starts_.push_back(std::move(s));
      // Files read at once do not extend unread_, so it can lag behind. With 2 flags and 5 starts,
      // the resize adds three false ones, and the last is then set to true.
      unread_.resize(starts_.size(), false);
      unread_.back() = true;
      files_.push_back(std::move(n));
      return;
    }
    // Also reached on demand when the listing does not know the kind, since only a look at the
    // file can tell where it belongs.
    tool::FileStart s = tool::readFileStart(prefix_ + n, kind == PathKind::File);
    // A regular file whose read failed is not turned away here; it stays among the files, with the
    // reason in its facts.
    if (s.facts.kind != FileKind::Regular || s.facts.pseudo) {
      others_.emplace(std::move(n), s.facts);
      return;
    }
    index_.emplace(n, static_cast<uint32_t>(starts_.size()));
    starts_.push_back(std::move(s));
    files_.push_back(std::move(n));
  });
  // Tries one plain name to see whether a lookup leads to the same path as at(). If so,
  // listedFile() may answer exact names from the index, without a resolve for each.
  for (const std::string& f : files_) {
    if (!onePart(f)) continue;
    PathKind kind = PathKind::Unknown;
    atIsLookup_ = resolve(f, kind) == at(f);
    break;
  }
}

std::string FolderSnapshot::inFolder(const std::string& hostPath) const {
  const size_t cut = hostPath.find_last_of('/');
  // The last slash must be the one that ends the prefix, so deeper paths are turned away: with
  // "p/", "p/a" gives "a" and "p/q/a" gives an empty name.
  if (cut == std::string::npos || cut + 1 != prefix_.size() || hostPath.compare(0, cut + 1, prefix_) != 0) return {};
  return hostPath.substr(cut + 1);
}

// May read the file if it was left for later. Null means that the name is not among the listed
// regular files.
const tool::FileStart* FolderSnapshot::start(const std::string& name) {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &startOf(it->second);
}

const tool::FileStart& FolderSnapshot::startOf(size_t i) {
  if (i < unread_.size() && unread_[i]) {
    // Cleared whether or not the read succeeds, so a file is read once and a failure is kept as
    // its answer.
    unread_[i] = false;
    starts_[i] = tool::readFileStart(at(files_[i]), true, &lastBytes_);
    lastRead_ = files_[i];
    lastGot_ = starts_[i].read ? starts_[i].got : 0;
  }
  return starts_[i];
}

// Only the latest on-demand read is kept, and any other name gives an empty span. The next such
// read overwrites the buffer, so use the bytes before asking for another start.
std::span<const uint8_t> FolderSnapshot::bytesRead(const std::string& name) const {
  if (name != lastRead_ || lastRead_.empty()) return {};
  return std::span<const uint8_t>(lastBytes_.data(), lastGot_);
}

const tool::FileStart& FolderSnapshot::startAt(const std::string& hostPath) {
  if (const tool::FileStart* s = start(inFolder(hostPath))) return *s;
  auto it = outside_.find(hostPath);
  // Files outside the listing are read once per path and kept, failures included.
  if (it == outside_.end()) it = outside_.emplace(hostPath, tool::readFileStart(hostPath)).first;
  return it->second;
}

const FileFacts& FolderSnapshot::factsAt(const std::string& hostPath, PathKind kind) {
  const std::string name = inFolder(hostPath);
  // (A file whose start is not read yet is the regular file that the listing told.)
  if (auto it = index_.find(name); it != index_.end()) return starts_[it->second].facts;
  if (auto it = others_.find(name); it != others_.end()) return it->second;
  // The caller's lookup already found nothing under this folder, so the disk is not asked again.
  if (!name.empty() && kind == PathKind::Missing) return missing_;
  // Outside the folder, or a name it did not list.
  auto it = looked_.find(hostPath);
  if (it == looked_.end()) it = looked_.emplace(hostPath, probePath(hostPath)).first;
  return it->second;
}

// Returns the host path and sets file to whether it can be read. An exact listed name is answered
// from the snapshot; anything else takes the full lookup.
std::string FolderSnapshot::path(const std::string& fileName, bool& file) {
  if (const uint32_t* i = listedFile(fileName)) {
    file = starts_[*i].facts.readable();
    return at(fileName);
  }
  PathKind kind = PathKind::Unknown;
  std::string p = resolve(fileName, kind);
  // A name of one part that the listing lacks is missing in the folder.
  file = kind == PathKind::Missing && atIsLookup_ && onePart(fileName) ? false : factsAt(p, kind).readable();
  return p;
}

}  // namespace cat::report
