// DOS names on the host disk: backslashes as separators, each component matched ignoring case,
// and names that DOS would have cut to 8.3 found under their cut form.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cat {

// a to z upper-cased, as DOS compares names.
std::string asciiUpper(std::string s);
// Equal with a to z upper-cased.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// The 8.3 form of one path component: the part before the last full stop cut to 8 characters,
// the extension cut to 3. Returns the component unchanged when it already fits.
std::string cut83(const std::string& component);

// What a resolved path is, as far as a folder listing tells.
enum class PathKind { Unknown, File, Other, Missing };

// Folder listings kept while each folder is unchanged (its modification time, checked with one
// stat per lookup, or a change the program makes itself), so that a name matched ignoring case
// or cut to 8.3 costs no new listing.
class FolderListings {
 public:
  // Maps a DOS name to a host path below root (root is used for relative names). Each component
  // is looked for in its parent folder: the exact name wins; else the host names equal to it
  // ignoring case, the smallest in byte order first; else its 8.3 form, looked for the same way;
  // else the component and the rest of the path are kept as given.
  std::string resolve(const std::string& root, const std::string& name, PathKind& kind);
  // The program itself created or removed a file in the folder of this path.
  void changed(const std::string& path);

 private:
  // A folder's names in one buffer, in byte order, and again in the order of their upper-cased
  // forms (ties in byte order), so that both lookups are binary searches.
  struct Listing {
    struct timespec mtime{};
    std::string pool;               // the names, each followed by a NUL
    std::vector<uint32_t> start;    // where each name begins, in byte order of the names
    std::vector<uint8_t> type;      // dirent type of each, in the same order
    std::vector<uint32_t> folded;   // indexes into start, in upper-cased order
    std::string_view name(uint32_t i) const { return std::string_view(pool.data() + start[i]); }
    // The name that stands for want (exact first, else the smallest equal ignoring case), or -1.
    int64_t find(const std::string& want) const;
  };
  const Listing* listing(const std::string& folder);
  std::map<std::string, Listing> folders_;
};

// The same rule without keeping listings, for one-off lookups.
std::string resolveDosPath(const std::string& root, const std::string& name);

}  // namespace cat
