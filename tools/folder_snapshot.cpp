// A folder read once.
#include "folder_snapshot.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>


namespace cat::report {

FileStart readStart(const std::string& path) {
  FileStart s;
  uint8_t b[MAP_HEADER_BYTES];
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return s;
  std::setvbuf(f, nullptr, _IONBF, 0);  // one read of the header's bytes, no buffer of the library's
  s.got = std::fread(b, 1, sizeof b, f);
  s.readable = !std::ferror(f);
  std::fclose(f);
  std::copy_n(b, std::min<size_t>(s.got, s.head.size()), s.head.begin());
  if (s.got == sizeof b) {
    s.type = map_header_word(b, MAP_TYPE_WORD);
    s.rows = map_header_word(b, MAP_ROWS_WORD);
    s.cols = map_header_word(b, MAP_COLS_WORD);
    s.items = map_header_word(b, MAP_ITEMS_WORD);
    s.subj = map_header_word(b, MAP_SUBJ_WORD);
  }
  return s;
}

FolderSnapshot::FolderSnapshot(const std::string& folder)
    : folder_(folder), prefix_(folder.empty() || folder.back() == '/' ? folder : folder + "/") {
  listings_.holdSteady();
  readStarts();
}

FolderSnapshot::FolderSnapshot(const std::string& folder, std::vector<std::pair<std::string, PathKind>> names)
    : folder_(folder), prefix_(folder.empty() || folder.back() == '/' ? folder : folder + "/") {
  listings_.holdSteady();
  listings_.adopt(folder_, std::move(names));
  readStarts();
}

void FolderSnapshot::readStarts() {
  std::error_code ec;
  listings_.eachName(folder_, [&](std::string_view name, PathKind kind) {
    std::string n(name);
    if (kind == PathKind::Other || (kind == PathKind::Unknown && !std::filesystem::is_regular_file(prefix_ + n, ec)))
      return;
    starts_.emplace(n, readStart(prefix_ + n));
    files_.push_back(std::move(n));
  });
}

const FileStart* FolderSnapshot::start(const std::string& name) const {
  auto it = starts_.find(name);
  return it == starts_.end() ? nullptr : &it->second;
}

FileStart FolderSnapshot::startAt(const std::string& hostPath) const {
  const size_t cut = hostPath.find_last_of('/');
  if (cut != std::string::npos && hostPath.compare(0, cut + 1, prefix_) == 0)
    if (const FileStart* s = start(hostPath.substr(cut + 1))) return *s;
  return readStart(hostPath);
}

}  // namespace cat::report
