// DOS names on the host disk: backslashes as separators, each component matched ignoring case,
// and names that DOS would have cut to 8.3 found under their cut form.
#pragma once

#include <map>
#include <string>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/ascii.h"
#include "platform/folder_os.h"

namespace cat {

// Equal with a to z upper-cased.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// The 8.3 form of one path component: the part before the last full stop cut to 8 characters,
// the extension cut to 3. Returns the component unchanged when it already fits.
std::string cut83(const std::string& component);

// Folder listings kept while each folder is unchanged (its modification time, checked with one
// stat per lookup, or a change the program makes itself), so that a name matched ignoring case
// or cut to 8.3 costs no new listing. A listing that holds every name of its folder (read at
// least the tick of the folder's file system after the folder's stamp, the stamp unchanged
// since) answers for a name it lacks as well: missing, without a look at the disk. Otherwise
// (read within the tick, or of a folder whose stamp is no real time or proves nothing), a name it
// lacks is looked for on the disk before it counts as missing: where the folder matches names
// ignoring case (told once per folder by a lookup that changes nothing), the disk's answer for
// the exact name and for its 8.3 form is final; where it does not, a name in another case shows
// only in a listing read again, once the tick has passed (waited for where that is near).
class FolderListings {
 public:
  explicit FolderListings(FolderOs& os = machineFolders()) : os_(os) {}
  ~FolderListings();
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;
  // A change made within this long of the folder's time stamp may leave the stamp unchanged
  // where the file system's own tick is not known, or its stamps are whole seconds (FAT counts
  // two seconds).
  static constexpr int64_t kTick = 2'000'000'000;
  // Time stamps before this (1980, the first year FAT can hold) are no real time: the root
  // folder of a FAT volume has none.
  static constexpr int64_t kRealTimeFrom = 315'532'800LL * 1'000'000'000;
  // A listing that must hold every name is read again once its tick has passed, waited for
  // when it passes within this long.
  static constexpr int64_t kLongestWait = 50'000'000;

  // Maps a DOS name to a host path below root (root is used for relative names). Each component
  // is looked for in its parent folder: the exact name wins; else the host names equal to it
  // ignoring case, the smallest in byte order first; else its 8.3 form, looked for the same way;
  // else the component and the rest of the path are kept as given.
  std::string resolve(const std::string& root, const std::string& name, PathKind& kind);
  // The same, keeping what the listing told of the path for the file test that follows it.
  std::string resolve(const std::string& root, const std::string& name) {
    last_ = resolve(root, name, lastKind_);
    return last_;
  }
  // True, with file set, when the last resolve told what this path is: told once.
  bool told(const std::string& path, bool& file) {
    if (path != last_ || lastKind_ == PathKind::Unknown) return false;
    file = lastKind_ == PathKind::File;
    lastKind_ = PathKind::Unknown;
    return true;
  }
  // What was told no longer holds (the program opens or removes a file).
  void forget() { lastKind_ = PathKind::Unknown; }
  // The next resolve looks at no folder's stamp that the last one looked at: the stamp found
  // then answers for it (a lookup of two forms of one name, made as one).
  void shareNextLook() { share_ = true; }
  // The program itself created or removed a file in the folder of this path.
  void changed(const std::string& path);
  // Each name of the folder with what it is, in byte order of the names; false when it is no
  // folder or cannot be read.
  template <class Each>
  bool eachName(const std::string& folder, Each each) {
    const Listing* l = listing(folder);
    if (l == nullptr) return false;
    for (uint32_t i : l->byteOrder()) each(l->name(i), l->kind[i]);
    return true;
  }
  // Takes the names of a folder that the caller has listed already (for a steady reader, which
  // then lists it no more).
  void adopt(const std::string& folder, std::vector<std::pair<std::string, PathKind>> names);
  // For a reader whose folders do not change while it reads them (a tool that checks a catalog):
  // a listing once read is used again without a look at its folder's stamp, and what it does not
  // hold is not there.
  void holdSteady() { steady_ = true; }

 private:
  // A folder's names in one buffer as the folder listed them, and a table by the hash of their
  // upper-cased forms: each slot holds a group of names equal ignoring case, the smallest in byte
  // order first, the others linked after it. A lookup hashes the name once.
  struct Listing {
    int64_t stamp = 0;
    int64_t read = 0;               // the time taken before the names were read
    int64_t tick = 0;               // the tick of the folder's stamps for this stamp (0: none known)
    bool sure = false;              // holds every name while the stamp stays
    bool racy = false;              // names may have come since without a new stamp
    bool probed = false;            // the folder's case rule asked of it already
    std::string pool;               // the names, each followed by a NUL
    std::vector<uint32_t> start;    // where each name begins
    std::vector<PathKind> kind;     // what each is
    // Names the disk told missing (in every case and in 8.3 form) a tick or more after the
    // stamp: missing for as long as the stamp stays.
    std::unordered_set<std::string> missed;
    // A group as its slot holds it: its head (the first name + 1, 0 for an empty slot), the
    // head's length and what it is, and the head's characters when it has at most kShort, else
    // where it lies in the pool; so that a lookup of a short name that heads its group reads its
    // slot and nothing else.
    struct Group {
      static constexpr size_t kShort = 8;
      char text[kShort] = {};  // the head, or (longer heads) its place in the pool
      uint32_t first = 0;
      uint16_t len = 0;
      PathKind kind = PathKind::Unknown;
      std::string_view head(const std::string& pool) const {
        if (len <= kShort) return std::string_view(text, len);
        uint32_t at = 0;
        std::memcpy(&at, text, sizeof at);
        return std::string_view(pool.data() + at, len);
      }
    };
    std::vector<Group> groups;      // open addressing
    std::vector<uint32_t> next;     // the next name of the same group + 1, 0 at its end
    mutable std::vector<uint32_t> sorted;  // the names in byte order, made when first asked for
    std::string_view name(uint32_t i) const {
      const size_t end = i + 1 < start.size() ? start[i + 1] : pool.size();
      return std::string_view(pool.data() + start[i], end - start[i] - 1);
    }
    const std::vector<uint32_t>& byteOrder() const;
    // The name that stands for want (exact first, else the smallest equal ignoring case), or -1;
    // with the name and what it is.
    int64_t find(std::string_view want, std::string_view& found, PathKind& what) const;
    // Names are added one at a time, then indexed once.
    void add(std::string_view n, PathKind k);
    void index();
  };
  // resolve's walk of the path's parts, folder by folder; with listed, got is the listing of the
  // first part's folder, looked at already (null when it could not be read).
  std::string walk(const std::string& root, const std::string& name, PathKind& kind, bool onePart, Listing* got,
                   bool listed = true);
  // The folder's listing, read again when its stamp has changed (or always, with fresh); null
  // when it is no folder or cannot be read.
  Listing* listing(const std::string& folder, bool fresh = false);
  // The same, with the folder's place in folders_ looked up already (end when it has none).
  Listing* listing(const std::string& folder, bool fresh, std::map<std::string, Listing>::iterator held);
  // What is known of a folder: the tick of its stamps (asked once) and whether it matches names
  // ignoring case (told by a lookup once).
  enum class Cases : uint8_t { Unknown, Folded, Kept };
  struct Facts {
    bool ticked = false;
    int64_t tick = 0;
    Cases cases = Cases::Unknown;
  };
  Facts& factsOf(const std::string& folder);
  bool folded(const std::string& folder) const {
    const auto it = facts_.find(folder);
    return it != facts_.end() && it->second.cases == Cases::Folded;
  }
  // Whether the folder matches names ignoring case: a name that the listing holds in one case
  // only, looked for in another.
  Cases probeCases(const std::string& folder, const Listing& l);
  // A folder's stamp. The working folder (".", which names the same folder for as long as the
  // program runs) is held open from its second look on, and its stamp read from it.
  bool stampOf(const std::string& folder, int64_t& ns);
  FolderOs& os_;
  int dotLooks_ = 0;   // the working folder's stamps read by its path
  int dot_ = -1;       // the working folder held open, or -1
  bool steady_ = false;
  using Held = std::map<std::string, Listing>;
  Held folders_;
  // Where the last lookup of a file of the root folder found the root's listing (end when none
  // is remembered): dropped with the listing, so that it never names one that is gone.
  Held::iterator rootHeld_ = folders_.end();
  // Drops a folder's listing.
  void drop(Held::iterator it) {
    if (it == rootHeld_) rootHeld_ = folders_.end();
    folders_.erase(it);
  }
  std::map<std::string, Facts> facts_;
  std::string last_;
  PathKind lastKind_ = PathKind::Unknown;
  // The folder whose stamp the last lookup looked at, and what it found; whether the next resolve
  // shares that look, and whether the one under way does.
  std::string lookedAt_;
  int64_t lookedStamp_ = 0;
  bool share_ = false, sharing_ = false;
};

// The same rule without keeping listings, for one-off lookups.
std::string resolveDosPath(const std::string& root, const std::string& name);

}  // namespace cat
