// Directory files read without the dialogue (their entries as flat records) and the catalog
// check against the working directory.
#include "catalog_report.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "catalog_damage.h"
#include "catalog_kind.h"
#include "folder_snapshot.h"
#include "files/format.h"
#include "platform/dosname.h"
#include "platform/stream_console.h"
#include "platform/system_host.h"
#include "text/cp437.h"
#include "text_out.h"

namespace cat::report {

// Works byte by byte through the code page table; a byte without a glyph there is kept as it is. A
// glyph may take several bytes, so the result can be longer than the stored name and its size() is
// no measure of columns.
std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    const char* glyph = cp437_glyph(c);
    if (glyph == nullptr) out.push_back(static_cast<char>(c));
    else out += glyph;
  }
  return out;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives one per
// character: the bytes 41 C3 A9 count as 2.
size_t shownWidth(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The caller must make sure that entry e lies within bytes, as nothing is checked here. nameBytes
// keeps the whole name field, while name stops at the first zero byte, or takes the full field
// when there is none.
MapRecord entryAt(const suite::Bytes& bytes, int e) {
  DirEntry entry;
  dir_entry_decode(&bytes[dir_entry_pos(e)], &entry);
  MapRecord m;
  m.index = e;
  m.nameBytes.assign(reinterpret_cast<const char*>(entry.name), sizeof entry.name);
  m.name = m.nameBytes.substr(0, m.nameBytes.find('\0'));
  m.bits = entry.bits;
  m.status = entry.status;
  m.type = entry.type;
  m.reserved = entry.reserved;
  m.subj = entry.subj;
  m.item = entry.item;
  m.itro = entry.itro;
  m.cols = entry.cols;
  m.byte = entry.byte;
  return m;
}

// length is kept as given, while records counts only whole records that are present in bytes, up
// to the most a catalog can have. A partial record at the end is therefore not counted, and last
// is read only when a whole first record is there.
Directory readHeader(const suite::Bytes& bytes, uint64_t length) {
  Directory d;
  d.length = length;
  d.records = std::min<size_t>(bytes.size(), DIR_MAX_BYTES) / DIR_RECORD_BYTES;
  if (d.records != 0) d.last = dir_header_last(bytes.data());
  return d;
}

Directory readDirectory(const suite::Bytes& bytes) {
  Directory d = readHeader(bytes, bytes.size());
  if (d.records == 0) return d;
  const size_t held = d.records * DIR_ENTRIES_PER_RECORD;
  // Entry 1 is the header, so maps begin at 2. The second bound keeps a header that claims more
  // entries than the file holds from leading the read past the end of bytes.
  for (int e = 2; e <= d.last && static_cast<size_t>(e) <= held; ++e) d.maps.push_back(entryAt(bytes, e));
  return d;
}

// Length warnings come first, then the header's. A length that is not zero but below one record
// gives two warnings: not a multiple, and no header record. The early returns keep the index tests
// from judging a header that was never read.
std::vector<std::string> shapeWarnings(const Directory& d) {
  std::vector<std::string> w;
  if (d.length > DIR_MAX_BYTES)
    w.push_back("length " + std::to_string(d.length) + " runs past the " + std::to_string(DIR_MAX_RECORDS) +
                " records that any catalog can have (only those are read)");
  else if (d.length % DIR_RECORD_BYTES != 0)
    w.push_back("length " + std::to_string(d.length) + " is not a multiple of " + std::to_string(DIR_RECORD_BYTES));
  if (d.length == 0) {
    w.push_back("holds no bytes (a new project file, which catmnt initializes at its first start)");
    return w;
  }
  if (d.records == 0) {
    w.push_back("holds no header record");
    return w;
  }
  if (d.last < 1) w.push_back("header last entry index " + std::to_string(d.last) + " is below 1");
  if (d.last > static_cast<int>(d.records * DIR_ENTRIES_PER_RECORD))
    w.push_back("header last entry index " + std::to_string(d.last) + " lies beyond the " +
                std::to_string(d.records) + " records of the file");
  return w;
}

// Notes are listed among the findings but do not count.
size_t CheckReport::counted() const {
  return static_cast<size_t>(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return !isNote(f.kind); }));
}

bool CheckReport::damaged() const {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return isDamage(f.kind); });
}

namespace {

using Key = std::array<Word, 8>;
struct KeyHash {
  size_t operator()(const Key& k) const {
    uint64_t h = 1469598103934665603ull;
    // The cast to 16 unsigned bits keeps a negative word from spreading its sign over the upper
    // bits of h.
    for (Word w : k) h = (h ^ static_cast<uint16_t>(w)) * 1099511628211ull;
    // Folds the upper half into the lower, so that the upper bits still matter where size_t or the
    // bucket choice uses only the low ones.
    return static_cast<size_t>(h ^ (h >> 32));
  }
};

// FNDMAP's key of a stored name, and of a typed word: the first 8 characters it compares.
Key keyOf(const uint8_t* name) {
  // The stored name packs two characters to a word. UNPKCH spreads them to one a word, so the
  // first 8 words are the first 8 characters, in the same form as the key of a typed word; the two
  // kinds can then be looked up in one table.
  std::array<Word, 16> w{};
  for (int i = 0; i < ENTRY_NAME_WORDS; ++i) w[static_cast<size_t>(i)] = makeWord(name[2 * i], name[2 * i + 1]);
  UNPKCH(w, ENTRY_NAME_BYTES);
  Key k{};
  std::copy_n(w.begin(), k.size(), k.begin());
  return k;
}
Key keyOf(const std::array<Word, 16>& word) {
  Key k{};
  std::copy_n(word.begin(), k.size(), k.begin());
  return k;
}

// The folder's files by their upper-cased names, for the names that begin with an entry's
// stored characters.
class Prefixes {
 public:
  // Keeps a reference, so the snapshot must outlive this object.
  explicit Prefixes(const FolderSnapshot& s) : s_(s) {}
  // A file whose name is longer than the prefix and begins with it (ignoring case), or "".
  std::string longer(const std::string& prefix) {
    // The sorted list is built at the first question only, since a catalog with no missing map
    // never needs it.
    if (sorted_.empty() && !s_.files().empty()) {
      for (const std::string& f : s_.files()) sorted_.emplace_back(asciiUpper(f), f);
      std::sort(sorted_.begin(), sorted_.end());
    }
    const std::string p = asciiUpper(prefix);
    // An empty second string sorts before any file name, so the search lands on the first file
    // whose upper-cased name is not below the prefix. A file named exactly like the prefix is
    // passed over: for TOWNHALL, with Townhall and Townhall2.map in the folder, the answer is
    // Townhall2.map, in its own case.
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(p, std::string()));
    for (; it != sorted_.end() && it->first.compare(0, p.size(), p) == 0; ++it)
      if (it->first.size() > p.size()) return it->second;
    return "";
  }

 private:
  const FolderSnapshot& s_;
  std::vector<std::pair<std::string, std::string>> sorted_;
};

}  // namespace

// Findings are added in a fixed order: the suite's unreadable file, the damages, the entries by
// rising index, then the folder's files. The last step depends on keys and reached, which the walk
// over the entries fills.
CheckReport checkCatalog(FolderSnapshot& snapshot, const suite::SuiteNames& names, names::Typist& typist,
                         const CatalogBytes& c) {
  CheckReport report;
  std::vector<Finding>& out = report.findings;
  const std::string file = txt::shown(c.file);
  if (!names.problem.empty()) out.push_back(unreadSuiteFile(file, txt::shown(names.problem)));
  if (c.length == 0) {
    report.isNew = true;
    out.push_back(newProject(file));
    return report;
  }
  // The damages first; the entries are then examined as repair would leave them: the file padded
  // to whole records, entries 2 to the mended last entry index, without the entries it removes.
  const DamagePlan plan = planRepair(c.bytes, c.length, typist);
  for (Finding& f : damageFindings(plan, file)) out.push_back(std::move(f));
  // Without a whole header there are no entries to walk, so the damage is all that is reported.
  if (plan.tooShort) return report;
  // Taken from the header as it stands, where report.maps counts the entries that stay after the
  // mending. A last entry index of 10 gives 9 here, even if repair would remove some of them.
  report.catmntMaps = plan.last < 1 ? 0 : plan.last - 1;

  std::unordered_map<Key, int, KeyHash> keys;  // FNDMAP's keys, the first entry of each
  keys.reserve(static_cast<size_t>(std::max(plan.rebuiltLast, 1)));
  // The key is the address of the snapshot's FileStart, which stands for the file itself. This
  // works only while the snapshot gives the same object for the same file each time, here and in
  // the loop over the folder below.
  std::unordered_map<const tool::FileStart*, int> byFile;  // map file found -> the first entry that leads to it
  byFile.reserve(keys.bucket_count());
  std::unordered_set<const tool::FileStart*> reached;  // the files that the catalog's names lead to
  reached.reserve(keys.bucket_count());
  auto nameOf = [&plan](int e) {
    const char* n = reinterpret_cast<const char*>(&plan.image[dir_entry_pos(e)]);
    return printable(std::string(n, strnlen(n, ENTRY_NAME_BYTES)));
  };
  Prefixes prefixes(snapshot);
  for (int e = 2; e <= plan.rebuiltLast; ++e) {
    if (plan.removed(e)) continue;
    ++report.maps;
    // A clearing with repeats 0 is one that repair writes, so the entry is examined under its
    // cleared name. With repeats set, repair leaves the name alone, and it is examined as stored
    // and reported as a repeat.
    const Clearing* clearing = plan.clearing(e);
    const bool cleared = clearing != nullptr && clearing->repeats == 0;
    const uint8_t* name = cleared ? clearing->cleared.data() : &plan.image[dir_entry_pos(e)];
    const std::string raw(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), ENTRY_NAME_BYTES));
    std::optional<EntryAt> made;  // made when the entry has a finding
    // Builds the printable name at the first finding and hands the same object to later ones, so
    // entries without findings cost nothing.
    auto at = [&]() -> const EntryAt& {
      if (!made) made = EntryAt{file, e, printable(raw)};
      return *made;
    };
    // An empty name has no key and no file to look up, but the entry has already been counted in
    // report.maps.
    if (name[0] == 0) {
      out.push_back(emptyName(at()));
      continue;
    }
    const Key key = keyOf(name);
    // emplace does not replace an earlier key. If entries 3, 7 and 9 agree in their first 8
    // characters, both 7 and 9 are reported as repeats of 3.
    const auto [first, fresh] = keys.emplace(key, e);
    if (clearing != nullptr && clearing->repeats != 0) {
      out.push_back(repeatedName(at(), clearing->repeats, true));
    } else if (!fresh) {
      out.push_back(repeatedName(at(), first->second, false));
    } else if (!cleared) {
      // Asked only of a name that is neither cleared nor a repeat, so an entry gets at most one
      // finding about its name here.
      const names::EntryReach reach = names::entryReach(typist, name);
      if (!reach.reachable) out.push_back(unreachableName(at(), reach.why));
    }
    // The MASTER file's entries are checked for their names only; everything below compares
    // against the folder's map files.
    if (!c.folderMaps) continue;

    // ADD's lookup of the stored name: as it is, then with .HD.
    std::string mapPath, otherPath, tried;
    const tool::FileStart* map = nullptr;
    FileFacts other;
    // Each readable candidate counts as reached, but the first one is the entry's map. With both X
    // and X.HD on the disk, X is compared with the entry, and X.HD is not listed later as
    // uncatalogued.
    for (const std::string& n : typist.storedMapFiles(name)) {
      if (n.empty()) continue;
      PathKind kind = PathKind::Unknown;
      std::string p = snapshot.resolve(n, kind);
      if (tried.empty()) tried = p;
      const FileFacts& f = snapshot.factsAt(p, kind);
      if (f.readable()) {
        const tool::FileStart* s = &snapshot.startAt(p);
        reached.insert(s);
        if (map == nullptr) {
          map = s;
          mapPath = std::move(p);
        }
      } else if (otherPath.empty() && (f.kind != FileKind::Missing || !f.reason.empty())) {
        // Remembers the first candidate that is there but is no readable file, or that failed with
        // a reason. It is reported only when no candidate was readable, in place of a plain
        // missing file.
        otherPath = p;
        other = f;
      }
    }
    if (raw.find('\\') != std::string::npos) {
      // Takes the best path known: the map found, else the unreadable candidate, else the first
      // path tried, so that a name leading out of the folder is reported even when nothing exists
      // there.
      const std::string p = !mapPath.empty() ? mapPath : !otherPath.empty() ? otherPath : tried;
      if (!p.empty() && tool::outsideFolder(snapshot.folder(), p)) out.push_back(outsideFolder(at(), txt::shown(txt::hostPath(p))));
    }
    if (mapPath.empty()) {
      if (!otherPath.empty()) {
        out.push_back(notAMapFile(at(), txt::shown(tool::baseName(otherPath)), tool::unreadable(other)));
      } else {
        // A name that fills the stored width may have been cut when it was stored, so a file with
        // a longer name that begins the same way is offered as a hint. A shorter name is whole and
        // gets none.
        const bool stored = raw.size() >= ENTRY_NAME_STORED;
        out.push_back(missingMap(at(), stored ? txt::shown(prefixes.longer(raw.substr(0, ENTRY_NAME_STORED))) : ""));
      }
      continue;
    }
    // Names that differ by .HD, by case or by the 8.3 cut lead to one file: the listing gives
    // each the name the file has on the disk.
    auto mapFile = [&mapPath]() { return txt::shown(tool::baseName(mapPath)); };
    // A second entry on the same file is reported against the first one, and its header is still
    // compared below.
    auto [seen, alone] = byFile.emplace(map, e);
    if (!alone) out.push_back(sharedMapFile(at(), mapFile(), EntryAt{file, seen->second, nameOf(seen->second)}));
    const tool::FileStart& h = *map;
    // The file facts may call a file readable although reading its first bytes failed, so the read
    // itself is tested too.
    if (!h.read) {
      out.push_back(notAMapFile(at(), mapFile(), tool::unreadable(h.facts)));
      continue;
    }
    if (!h.wholeHeader()) {
      out.push_back(shortMapHeader(at(), mapFile()));
      continue;
    }
    const MapRecord m = entryAt(plan.image, e);
    const int t = h.type;
    const bool grid = map_type_grid(t);
    // In a grid map the entry's item holds the rows and itro the columns; otherwise item holds the
    // item count and itro must be 0. A grid of 20 rows and 30 columns thus needs item 20 and itro
    // 30.
    const int item = grid ? h.rows : h.items;
    const int subj = h.subj;
    const int itro = grid ? h.cols : 0;
    auto fields = [](int type, int i, int s, int r) {
      return "type " + std::to_string(type) + " item " + std::to_string(i) + " subj " + std::to_string(s) + " itro " +
             std::to_string(r);
    };
    if (t != m.type || item != m.item || subj != m.subj || itro != m.itro)
      out.push_back(headerMismatch(at(), fields(t, item, subj, itro), fields(m.type, m.item, m.subj, m.itro)));
  }
  if (!c.folderMaps) return report;

  // The folder's map files that the catalog does not reach.
  for (const std::string& f : snapshot.files()) {
    const tool::FileStart& h = *snapshot.start(f);
    if (reached.count(&h) != 0) continue;
    const std::string p = snapshot.at(f);
    // Leaves out the catalog being checked, the suite's own files and the catalogs they name, none
    // of which belong in a catalog as maps.
    if (p == c.path || !names.ownRole(p).empty() || !names.catalogRole(p).empty()) continue;
    // A file whose first bytes pass both tests is taken as a directory file, not as a map.
    if (!h.readsAsMap() || readsAsDirectoryHeader(h.head.data(), h.got)) continue;  // no map file
    const std::string shownFile = txt::shown(f);
    const names::FileReach r = names::fileReach(typist, snapshot, f, p, true);
    if (r.word.empty()) {
      // No typed word leads to this file, so ADD cannot take it under its present name.
      out.push_back(unreachableFile(file, shownFile, names::openedFor(r)));
    } else if (auto k = keys.find(keyOf(r.typed)); k != keys.end()) {
      out.push_back(unreachableFile(file, shownFile, "typed, " + txt::shown(r.word) + " is entry " + std::to_string(k->second) + " " +
                                                         nameOf(k->second) + " in the first 8 characters, which ADD compares"));
    } else {
      out.push_back(uncataloguedMap(file, shownFile, txt::shown(r.word)));
    }
  }
  return report;
}

// Refusals and read errors are thrown as runtime_error with the finished line as text. No session
// lock is taken, unlike in repair.
CheckReport checkCatalog(const std::string& folder, const std::string& file, bool force) {
  std::istringstream none;
  // Whatever the console is told goes into this buffer and is dropped; callers get only the report
  // or the exception.
  std::ostringstream sink;
  StreamConsole console(none, sink, sink);
  SystemHost host(folder, {}, console);
  const suite::SuiteNames names = suite::readSuiteNames(host, folder);
  const CatalogFile f = identify(host, names, file, force);
  if (!f.catalog()) throw std::runtime_error(refusal(file, f, false));
  // The last field is folderMaps: false for the MASTER file alone, so a forced file or one known
  // by its header is checked against the folder like the project file.
  CatalogBytes c{file, f.path, {}, 0, f.named != "master"};
  FileFacts facts;
  if (!tool::readCatalog(f.path, c.bytes, c.length, facts)) throw std::runtime_error(tool::refusal(file, tool::unreadable(facts), "nothing read"));
  FolderSnapshot snapshot(folder);
  names::Typist typist;
  return checkCatalog(snapshot, names, typist, c);
}

// Returns the notes too, so a list that is not empty does not by itself mean that something is
// wrong. Exceptions from checkCatalog pass through.
std::vector<std::string> check(const std::string& folder, const std::string& file, bool force) {
  std::vector<std::string> out;
  for (const Finding& f : checkCatalog(folder, file, force).findings) out.push_back(f.text);
  return out;
}

}  // namespace cat::report
