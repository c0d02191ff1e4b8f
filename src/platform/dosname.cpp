// DOS name resolution on the host disk.
#include "platform/dosname.h"

#include <algorithm>
#include <filesystem>
#include <vector>


namespace cat {
namespace fs = std::filesystem;

namespace {
unsigned char up(char c) { return asciiUpper(static_cast<unsigned char>(c)); }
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
  const size_t stem = dot == std::string::npos ? component.size() : dot;
  const size_t ext = dot == std::string::npos ? 0 : component.size() - dot - 1;
  if (stem <= 8 && ext <= 3) return component;
  std::string cut(component, 0, std::min<size_t>(stem, 8));
  if (dot != std::string::npos) cut.append(".").append(component, dot + 1, std::min<size_t>(ext, 3));
  return cut;
}

namespace {
// Eight bytes with a to z upper-cased, all at once: a byte below 0x80 is a lower-case letter when
// adding 0x1F to it sets its top bit (from 'a' on) and adding 0x05 does not (up to 'z'); its
// 0x20 is then cleared. (No sum carries into the next byte.)
uint64_t upper8(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t low7 = w & (0x7F * kOnes);
  const uint64_t lower = (low7 + 0x1F * kOnes) & ~(low7 + 0x05 * kOnes) & ~w & (0x80 * kOnes);
  return w ^ (lower >> 2);
}

// A hash of the upper-cased bytes, eight at a time: names equal ignoring case hash alike.
size_t foldedHash(std::string_view s) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);
    h = (h ^ upper8(w)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  if (i < s.size()) {  // the last bytes: the last eight (some of them hashed already), or all there are
    uint64_t w = 0;
    if (s.size() >= 8) {
      std::memcpy(&w, s.data() + s.size() - 8, sizeof w);
    } else {
      for (size_t k = 0; k < s.size(); ++k) w |= static_cast<uint64_t>(static_cast<unsigned char>(s[k])) << (8 * k);
    }
    h = (h ^ upper8(w)) * 0xFF51AFD7ED558CCDull;
  }
  // The final mix, so that every byte reaches the low bits that pick a slot.
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return static_cast<size_t>(h);
}
}  // namespace

#ifndef _WIN32  // (for the lookups in the root folder's listing, made so on POSIX only)
namespace {
// The folder's path, a slash when it ends in no separator, and the name: made at once.
std::string joined(std::string_view folder, std::string_view name) {
  const size_t slash = !folder.empty() && folder.back() != '/' && folder.back() != '\\' ? 1 : 0;
  std::string path(folder.size() + slash + name.size(), '/');
  std::memcpy(path.data(), folder.data(), folder.size());
  std::memcpy(path.data() + folder.size() + slash, name.data(), name.size());
  return path;
}
}  // namespace
#endif

int64_t FolderListings::Listing::find(std::string_view want, std::string_view& found, PathKind& what) const {
  if (groups.empty()) return -1;
  const size_t mask = groups.size() - 1;
  for (size_t s = foldedHash(want) & mask; groups[s].first != 0; s = (s + 1) & mask) {
    const Group& g = groups[s];
    if (g.len != want.size()) continue;
    const uint32_t first = g.first - 1;
    const std::string_view head = g.head(pool);
    found = head;
    what = g.kind;
    if (head == want) return first;  // the name as given heads its group (as when it has no twin)
    if (!sameIgnoringCase(head, want)) continue;
    // The exact name wins; else the smallest equal ignoring case, which heads the group.
    for (uint32_t i = next[first]; i != 0; i = next[i - 1])
      if (name(i - 1) == want) {
        found = name(i - 1);
        what = kind[i - 1];
        return i - 1;
      }
    return first;
  }
  return -1;
}

void FolderListings::Listing::add(std::string_view n, PathKind k) {
  start.push_back(static_cast<uint32_t>(pool.size()));
  pool += n;
  pool.push_back('\0');
  kind.push_back(k);
}

void FolderListings::Listing::index() {
  sorted.clear();
  size_t slots = 16;
  while (slots < start.size() * 3 / 2 + 1) slots *= 2;
  groups.assign(slots, Group{});
  next.assign(start.size(), 0);
  auto head = [this](Group& g, uint32_t i) {
    g.first = i + 1;
    const std::string_view n = name(i);
    g.len = static_cast<uint16_t>(n.size());
    g.kind = kind[i];
    if (n.size() <= Group::kShort) {
      std::copy(n.begin(), n.end(), g.text);
    } else {
      std::memcpy(g.text, &start[i], sizeof start[i]);
    }
  };
  for (uint32_t i = 0; i < start.size(); ++i) {
    const std::string_view n = name(i);
    size_t s = foldedHash(n) & (slots - 1);
    for (; groups[s].first != 0; s = (s + 1) & (slots - 1)) {
      Group& g = groups[s];
      const uint32_t first = g.first - 1;
      if (g.len != n.size() || !sameIgnoringCase(name(first), n)) continue;
      if (n < name(first)) {  // the new smallest heads the group
        next[i] = first + 1;
        head(g, i);
      } else {
        next[i] = next[first];
        next[first] = i + 1;
      }
      break;
    }
    if (groups[s].first == 0) head(groups[s], i);
  }
}

const std::vector<uint32_t>& FolderListings::Listing::byteOrder() const {
  if (sorted.size() != start.size()) {
    // Sorted by the first 8 bytes of each name taken as one number (0 past its end), which orders
    // names as their bytes do wherever those numbers differ; the names compared only where not.
    std::vector<std::pair<uint64_t, uint32_t>> keyed(start.size());
    for (uint32_t i = 0; i < keyed.size(); ++i) {
      const std::string_view n = name(i);
      uint64_t key = 0;
      for (size_t j = 0; j < 8; ++j) key = key << 8 | (j < n.size() ? static_cast<unsigned char>(n[j]) : 0u);
      keyed[i] = {key, i};
    }
    std::sort(keyed.begin(), keyed.end(), [this](const auto& x, const auto& y) {
      return x.first != y.first ? x.first < y.first : name(x.second) < name(y.second);
    });
    sorted.resize(start.size());
    for (size_t i = 0; i < keyed.size(); ++i) sorted[i] = keyed[i].second;
  }
  return sorted;
}

void FolderListings::adopt(const std::string& folder, std::vector<std::pair<std::string, PathKind>> names) {
  std::string key = folder;
#ifdef _WIN32
  std::replace(key.begin(), key.end(), '/', '\\');
#endif
  Listing l;
  l.stamp = 0;
  l.sure = true;
  for (const auto& [name, kind] : names) l.add(name, kind);
  l.index();
  folders_[key] = std::move(l);
}

FolderListings::Listing* FolderListings::listing(const std::string& folder, bool fresh) {
  return listing(folder, fresh, folders_.find(folder));
}

FolderListings::Listing* FolderListings::listing(const std::string& folder, bool fresh,
                                                 std::map<std::string, Listing>::iterator it) {
  if (steady_ && !fresh && it != folders_.end()) return &it->second;
  // The look that the lookup before made answers for this one, when the two are one lookup.
  if (sharing_ && !fresh && it != folders_.end() && folder == lookedAt_ && it->second.stamp == lookedStamp_) return &it->second;
  int64_t stamp = 0;
  if (!stampOf(folder, stamp)) {
    if (it != folders_.end()) drop(it);
    lookedAt_.clear();
    return nullptr;
  }
  lookedAt_ = folder;
  lookedStamp_ = stamp;
  if (!fresh && it != folders_.end() && it->second.stamp == stamp) return &it->second;
  // The time is taken before the names are read: a name that comes after it comes at least a
  // tick after a stamp that is not racy, and so changes the stamp.
  const int64_t read = os_.now();
  if (it != folders_.end()) drop(it);  // the old listing goes before the new one is read
  // The names go straight into the listing as the folder gives them.
  struct Into final : NameSink {
    explicit Into(Listing& into) : l(into) {}
    void add(std::string_view name, PathKind kind) override { l.add(name, kind); }
    Listing& l;
  };
  Listing l;
  Into into(l);
  if (!os_.list(folder, into)) return nullptr;
  l.stamp = stamp;
  l.read = read;
  if (steady_) {
    l.sure = true;  // in steady folders no name comes after the listing
  } else {
    int64_t tick = factsOf(folder).tick;
    // A stamp of whole seconds may be one of a file system that keeps seconds only.
    if (tick > 0 && stamp % 1'000'000'000 == 0) tick = std::max(tick, kTick);
    const bool realTime = stamp >= kRealTimeFrom;
    l.tick = tick;
    l.sure = tick > 0 && realTime && read >= stamp && read - stamp >= tick;
    l.racy = !realTime || read < stamp || read - stamp < (tick > 0 ? tick : kTick);
  }
  l.index();
  return &(folders_[folder] = std::move(l));
}

FolderListings::Facts& FolderListings::factsOf(const std::string& folder) {
  Facts& f = facts_[folder];
  if (!f.ticked) {
    f.tick = os_.stampTick(folder);
    f.ticked = true;
  }
  return f;
}

FolderListings::Cases FolderListings::probeCases(const std::string& folder, const Listing& l) {
  for (const Listing::Group& g : l.groups) {
    if (g.first == 0 || l.next[g.first - 1] != 0) continue;  // a name without a twin in another case
    std::string other(g.head(l.pool));
    bool letter = false;
    for (char& c : other) {
      if (asciiUpper(c) != c) {
        c = asciiUpper(c);
        letter = true;
      } else if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c + 32);
        letter = true;
      }
    }
    if (!letter) continue;
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path.push_back('/');
    path += other;
    const PathKind k = os_.look(path);
    if (k == PathKind::Missing) return Cases::Kept;
    if (k == PathKind::Unknown) return Cases::Unknown;
    // Found: the folder matched it ignoring case, unless the name came since the listing (the
    // folder's stamp tells).
    int64_t now = 0;
    return stampOf(folder, now) && now == l.stamp ? Cases::Folded : Cases::Unknown;
  }
  return Cases::Unknown;
}

FolderListings::~FolderListings() {
  if (dot_ >= 0) os_.release(dot_);
}

bool FolderListings::stampOf(const std::string& folder, int64_t& ns) {
  if (folder != ".") return os_.stamp(folder, ns);
  // A lookup or two read the stamp by the path; many hold the folder open.
  if (dot_ < 0 && ++dotLooks_ == 2) dot_ = os_.hold(folder);
  if (dot_ >= 0) return os_.stampHeld(dot_, ns);
  return os_.stamp(folder, ns);
}

void FolderListings::changed(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
#ifdef _WIN32  // the listings are kept under the folder's path with the host's separators
  std::replace(folder.begin(), folder.end(), '/', '\\');
#endif
  if (const auto it = folders_.find(folder); it != folders_.end()) drop(it);
  lookedAt_.clear();
}

std::string FolderListings::resolve(const std::string& root, const std::string& name, PathKind& kind) {
  sharing_ = share_;
  share_ = false;
  if (!sharing_) lookedAt_.clear();  // a look is shared only with the lookup right after it
  struct Done {
    bool& sharing;
    ~Done() { sharing = false; }
  } done{sharing_};
  // (A name of one part, as the program names its files, is taken as it stands.)
  const bool onePart = name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
#ifndef _WIN32
  // A file of the root folder whose listing is held (every map file of an import, each name
  // looked up twice): the listing answers at once, a name it holds or a name a sure listing
  // lacks, without the paths of the general walk; what it cannot answer goes on there.
  if (onePart && !name.empty() && (name.size() > 2 || (name != "." && name != ".."))) {
    const auto held = rootHeld_ != folders_.end() && rootHeld_->first == root ? rootHeld_ : folders_.find(root);
    if (held != folders_.end()) {
      rootHeld_ = held;
      Listing* l = listing(root, false, held);
      if (l != nullptr) {
        std::string_view found;
        PathKind what = PathKind::Unknown;
        int64_t i = l->find(name, found, what);
        if (i < 0) {  // the 8.3 form, made only when it differs
          const size_t dot = name.rfind('.');
          const size_t stem = dot == std::string::npos ? name.size() : dot;
          if (stem > 8 || (dot != std::string::npos && name.size() - dot - 1 > 3)) i = l->find(cut83(name), found, what);
        }
        if (i >= 0 || l->sure) {
          if (i >= 0) {
            kind = what == PathKind::Missing ? PathKind::Unknown : what;
            return joined(root, found);
          }
          kind = PathKind::Missing;
          return joined(root, name);
        }
      }
      return walk(root, name, kind, onePart, l);
    }
  }
#endif
  return walk(root, name, kind, onePart, nullptr, false);
}

std::string FolderListings::walk(const std::string& root, const std::string& name, PathKind& kind, bool onePart,
                                 Listing* got, bool listed) {
  std::string slashed;
  if (!onePart) {
    slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
  }
  const std::string& n = onePart ? name : slashed;
  // The path so far, its parts joined by a slash (as the file system's path would join them).
  std::string cur = (!n.empty() && n[0] == '/') ? std::string("/") : root;
  auto join = [](std::string& head, std::string_view part) {
    if (!head.empty() && head.back() != '/' && head.back() != '\\') head.push_back('/');
    head += part;
  };
  kind = PathKind::Unknown;
  bool found = true;
  std::string folder, hit, probe;
  for (size_t start = 0; start <= n.size();) {
    size_t slash = n.find('/', start);
    if (slash == std::string::npos) slash = n.size();
    const std::string_view part(n.data() + start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    if (!found || part == "." || part == "..") {
      join(cur, part);
      kind = found ? PathKind::Unknown : PathKind::Missing;
      continue;
    }
    folder = cur;
#ifdef _WIN32
    std::replace(folder.begin(), folder.end(), '/', '\\');
#endif
    const std::string whole(part);
    std::string cut;  // the 8.3 form, when it differs: made when it is needed
    bool cutMade = false, cutDiffers = false;
    auto cutForm = [&]() -> const std::string& {
      if (!cutMade) {
        cutMade = true;
        const size_t dot = whole.rfind('.');
        const size_t stem = dot == std::string::npos ? whole.size() : dot;
        cutDiffers = stem > 8 || (dot != std::string::npos && whole.size() - dot - 1 > 3);
        if (cutDiffers) cut = cut83(whole);
      }
      return cutDiffers ? cut : whole;
    };
    auto cutOther = [&] {
      cutForm();
      return cutDiffers;
    };
    PathKind kindOf = PathKind::Unknown;
    // The listing: the name, else its 8.3 form, exact or ignoring case.
    auto inListing = [&](const Listing* l) {
      if (l == nullptr) return false;
      std::string_view found;
      PathKind what = PathKind::Unknown;
      int64_t i = l->find(whole, found, what);
      if (i < 0 && cutOther()) i = l->find(cut, found, what);
      if (i < 0) return false;
      hit.assign(found);
      kindOf = what;
      return true;
    };
    // The disk itself, for one form of the name.
    auto onDisk = [&](const std::string& want) {
      probe = cur;
      join(probe, want);
      const PathKind k = os_.look(probe);
      if (k == PathKind::Missing) return false;
      hit = want;
      kindOf = k;
      return true;
    };
    auto settle = [&](bool there) {
      if (!there) {
        found = false;
        join(cur, part);
        kind = PathKind::Missing;
      } else {
        join(cur, hit);
        kind = kindOf == PathKind::Missing ? PathKind::Unknown : kindOf;
      }
    };
    // A folder that no lookup has listed yet is not listed for a name that is there as given (a
    // one-shot session opens its files by their exact names): one look at the disk tells; where
    // the folder matches names ignoring case, one more for the 8.3 form tells the rest.
    // A steady folder is listed at once: its listing answers every name, there or not.
    // (Not on Windows, whose disks match names ignoring case: the name is to be the one the
    // folder lists.)
#ifdef _WIN32
    constexpr bool kLookFirst = false;
#else
    constexpr bool kLookFirst = true;
#endif
    // (The first part's listing may have been looked at already, its folder then held.)
    const bool gotFirst = listed;
    listed = false;
    const auto held = gotFirst ? folders_.end() : folders_.find(folder);
    bool exactLooked = false;  // the exact form is missing on the disk
    if (kLookFirst && !steady_ && !gotFirst && held == folders_.end()) {
      if (onDisk(whole)) {
        settle(true);
        continue;
      }
      exactLooked = true;
      if (folded(folder)) {
        settle(cutOther() && onDisk(cut));
        continue;
      }
    }
    // A name that the listing lacks and that it cannot answer for: the disk tells.
    auto lacked = [&](Listing* l) {
      if (l == nullptr)  // the folder cannot be listed
        return (!exactLooked && onDisk(whole)) || (cutOther() && onDisk(cut));
      Facts& facts = factsOf(folder);
      if (facts.cases == Cases::Unknown && !l->probed) {
        l->probed = true;
        facts.cases = probeCases(folder, *l);
      }
      if (facts.cases == Cases::Folded) {
        // The disk's answer is final, and stays so from a tick after the stamp on.
        if (l->missed.count(whole) != 0) return false;
        const int64_t asked = os_.now();
        const bool there = (!exactLooked && onDisk(whole)) || (cutOther() && onDisk(cut));
        if (!there && l->tick > 0 && l->stamp >= kRealTimeFrom && asked >= l->stamp && asked - l->stamp >= l->tick)
          l->missed.insert(whole);
        return there;
      }
      // A folder that keeps case: the name in another case shows only in a listing, sure once
      // it is read a tick after the stamp.
      const int64_t left = l->tick > 0 && l->stamp >= kRealTimeFrom ? l->stamp + l->tick - os_.now() : kLongestWait + 1;
      if (left <= kLongestWait) {
        if (left > 0) os_.wait(left);
        l = listing(folder, true);
        if (inListing(l)) return true;
        if (l != nullptr && l->sure) return false;
      }
      // No listing can be sure now: the exact form, a listing read again, the 8.3 form.
      bool there = !exactLooked && onDisk(whole);
      if (!there && l != nullptr && l->racy) there = inListing(listing(folder, true));
      if (!there && cutOther()) there = onDisk(cut);
      return there;
    };
    // A name the listing holds needs no second look, nor one that a sure listing lacks.
    Listing* l = gotFirst ? got : listing(folder, false, held);
    bool there = inListing(l);
    if (!there && (l == nullptr || !l->sure)) there = lacked(l);
    settle(there);
  }
#ifdef _WIN32
  std::replace(cur.begin(), cur.end(), '\\', '/');
#endif
  return cur;
}

std::string resolveDosPath(const std::string& root, const std::string& name) {
  FolderListings once;
  PathKind kind = PathKind::Unknown;
  return once.resolve(root, name, kind);
}

}  // namespace cat
