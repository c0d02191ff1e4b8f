// DOS name resolution on the host disk.
#include "platform/dosname.h"

#include <algorithm>

#include "text/word.h"
#include <filesystem>
#include <system_error>
#include <vector>

namespace cat {
namespace fs = std::filesystem;

namespace {


// The entry of dir that stands for component, or "" when there is none.
std::string findInDir(const fs::path& dir, const std::string& component) {
  std::error_code ec;
  if (fs::exists(dir / component, ec)) return component;
  const std::string want = asciiUpper(component);
  std::vector<std::string> hits;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (asciiUpper(n) == want) hits.push_back(n);
  }
  if (hits.empty()) return "";
  return *std::min_element(hits.begin(), hits.end());
}

}  // namespace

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

std::string resolveDosPath(const std::string& root, const std::string& name) {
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
  bool found = true;
  for (const std::string& part : parts) {
    if (!found || part == "." || part == "..") {
      cur /= part;
      continue;
    }
    std::string hit = findInDir(cur, part);
    if (hit.empty()) {
      const std::string cut = cut83(part);
      if (cut != part) hit = findInDir(cur, cut);
    }
    if (hit.empty()) {
      found = false;
      cur /= part;
    } else {
      cur /= hit;
    }
  }
  return cur.string();
}

}  // namespace cat
