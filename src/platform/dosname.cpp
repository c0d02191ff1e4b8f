// DOS name resolution on the host disk.
#include "platform/dosname.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>


namespace cat {
namespace fs = std::filesystem;

std::string asciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

namespace {
unsigned char up(char c) { return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c); }
}  // namespace

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (up(a[i]) != up(b[i])) return false;
  return true;
}

std::string cut83(const std::string& component) {
  if (component == "." || component == "..") return component;
  const auto dot = component.rfind('.');
  std::string stem = dot == std::string::npos ? component : component.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : component.substr(dot + 1);
  if (stem.size() <= 8 && ext.size() <= 3) return component;
  stem = stem.substr(0, 8);
  ext = ext.substr(0, 3);
  return dot == std::string::npos ? stem : stem + "." + ext;
}

namespace {
// Byte order of the upper-cased forms (a to z upper-cased, as DOS compares names).
int foldedCmp(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]) ? -1 : 1;
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}
}  // namespace

int64_t FolderListings::Listing::find(const std::string& want) const {
  auto exact = std::lower_bound(start.begin(), start.end(), want, [this](uint32_t s, const std::string& w) {
    return std::string_view(pool.data() + s) < w;
  });
  if (exact != start.end() && std::string_view(pool.data() + *exact) == want) return exact - start.begin();
  auto f = std::lower_bound(folded.begin(), folded.end(), want,
                            [this](uint32_t i, const std::string& w) { return foldedCmp(name(i), w) < 0; });
  if (f != folded.end() && foldedCmp(name(*f), want) == 0) return *f;
  return -1;
}

const FolderListings::Listing* FolderListings::listing(const std::string& folder) {
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    folders_.erase(folder);
    return nullptr;
  }
  auto it = folders_.find(folder);
  if (it != folders_.end() && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
      it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return &it->second;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) {
    folders_.erase(folder);
    return nullptr;
  }
  std::vector<std::pair<std::string, unsigned char>> names;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n, e->d_type);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  Listing l;
  l.mtime = st.st_mtim;
  for (const auto& [n, t] : names) {
    l.start.push_back(static_cast<uint32_t>(l.pool.size()));
    l.pool += n;
    l.pool.push_back('\0');
    l.type.push_back(t);
  }
  names = {};
  l.folded.resize(l.start.size());
  for (uint32_t i = 0; i < l.folded.size(); ++i) l.folded[i] = i;
  std::stable_sort(l.folded.begin(), l.folded.end(),
                   [&l](uint32_t a, uint32_t b) { return foldedCmp(l.name(a), l.name(b)) < 0; });
  return &(folders_[folder] = std::move(l));
}

void FolderListings::changed(const std::string& path) { folders_.erase(fs::path(path).parent_path().string()); }

std::string FolderListings::resolve(const std::string& root, const std::string& name, PathKind& kind) {
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', '/');
  fs::path cur = (!n.empty() && n[0] == '/') ? fs::path("/") : fs::path(root);
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= n.size()) {
    size_t slash = n.find('/', start);
    if (slash == std::string::npos) slash = n.size();
    if (slash > start) parts.push_back(n.substr(start, slash - start));
    start = slash + 1;
  }
  kind = PathKind::Unknown;
  bool found = true;
  for (const std::string& part : parts) {
    if (!found || part == "." || part == "..") {
      cur /= part;
      kind = found ? PathKind::Unknown : PathKind::Missing;
      continue;
    }
    const Listing* l = listing(cur.string());
    std::string hit;
    unsigned char type = DT_UNKNOWN;
    auto look = [&](const std::string& want) {
      const int64_t i = l == nullptr ? -1 : l->find(want);
      if (i < 0) return false;
      hit = std::string(l->name(static_cast<uint32_t>(i)));
      type = l->type[static_cast<size_t>(i)];
      return true;
    };
    if (!look(part)) {
      const std::string cut = cut83(part);
      if (cut != part) look(cut);
    }
    if (hit.empty()) {
      found = false;
      cur /= part;
      kind = PathKind::Missing;
    } else {
      cur /= hit;
      kind = type == DT_REG ? PathKind::File : type == DT_DIR ? PathKind::Other : PathKind::Unknown;
    }
  }
  return cur.string();
}

std::string resolveDosPath(const std::string& root, const std::string& name) {
  FolderListings once;
  PathKind kind = PathKind::Unknown;
  return once.resolve(root, name, kind);
}

}  // namespace cat
