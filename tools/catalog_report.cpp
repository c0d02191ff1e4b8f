// Directory files read without the dialogue (their entries as flat records) and the catalog
// check against the working directory.
#include "catalog_report.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "catalog_damage.h"
#include "folder_snapshot.h"
#include "files/format.h"
#include "text/cp437.h"
#include "platform/dosname.h"

namespace cat::report {

namespace fs = std::filesystem;

namespace {


std::string first8(const std::string& s) { return asciiUpper(s.substr(0, std::min<size_t>(8, s.size()))); }


}  // namespace

// A name as MS-DOS showed it: each byte decoded from code page 437 into UTF-8 (control codes as
// their glyphs too), so that every stored name reads as itself and no two names alike.
std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    const char* glyph = cp437_glyph(c);
    if (glyph == nullptr) out.push_back(static_cast<char>(c));
    else out += glyph;
  }
  return out;
}

// Characters in UTF-8 text, for padding a table column.
size_t shownWidth(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}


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

Directory readHeader(const suite::Bytes& bytes) {
  Directory d;
  d.length = bytes.size();
  d.records = bytes.size() / DIR_RECORD_BYTES;
  if (d.records != 0) d.last = dir_header_last(bytes.data());
  return d;
}

Directory readDirectory(const suite::Bytes& bytes) {
  Directory d = readHeader(bytes);
  if (d.records == 0) return d;
  const size_t held = d.records * DIR_ENTRIES_PER_RECORD;
  for (int e = 2; e <= d.last && static_cast<size_t>(e) <= held; ++e) d.maps.push_back(entryAt(bytes, e));
  return d;
}

std::vector<std::string> shapeWarnings(const Directory& d) {
  std::vector<std::string> w;
  if (d.length % DIR_RECORD_BYTES != 0)
    w.push_back("length " + std::to_string(d.length) + " is not a multiple of " + std::to_string(DIR_RECORD_BYTES));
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

CheckReport checkCatalog(const std::string& folder, const std::string& file) {
  FolderSnapshot snapshot(folder);
  return checkCatalog(snapshot, file);
}

CheckReport checkCatalog(FolderSnapshot& snapshot, const std::string& file) {
  CheckReport report;
  std::vector<std::string>& out = report.findings;
  PathKind selfKind = PathKind::Unknown;
  const std::string path = snapshot.resolve(file, selfKind);
  std::error_code ec;
  if (selfKind != PathKind::File && !fs::is_regular_file(path, ec)) throw std::runtime_error(file + ": no such file");
  suite::Bytes bytes;
  if (!suite::readWhole(path, bytes)) throw std::runtime_error(file + ": cannot be read");
  if (bytes.empty()) {
    out.push_back(file + ": holds no header record (an empty file, which catmnt initializes when it opens it)");
    return report;
  }
  // The damages first; the entries are then examined as repair would leave them: the file padded
  // to whole records, entries 2 to the mended last entry index, without the entries it removes.
  const DamagePlan plan = planRepair(bytes);
  out = damageFindings(plan, file);
  if (plan.tooShort) return report;
  std::vector<MapRecord> maps;
  for (int e = 2; e <= plan.rebuiltLast; ++e)
    if (!plan.removed(e)) maps.push_back(entryAt(plan.image, e));
  report.maps = static_cast<int>(maps.size());

  // The folder as the snapshot read it once: its files, the start of each, steady lookups.
  auto lookup = [&snapshot](const std::string& name, PathKind& kind) { return snapshot.resolve(name, kind); };
  auto isFile = [&ec](const std::string& p, PathKind kind) {
    return kind == PathKind::File || (kind == PathKind::Unknown && fs::is_regular_file(p, ec));
  };

  std::unordered_map<std::string, int> seen;
  seen.reserve(maps.size());
  std::unordered_map<std::string, const MapRecord*> byFile;  // map file found -> the first entry that leads to it
  byFile.reserve(maps.size());
  for (const MapRecord& m : maps) {
    // The start of the entry's findings, made when it has one.
    auto where = [&file, &m]() { return file + ": entry " + std::to_string(m.index) + " " + printable(m.name); };
    if (m.name.empty()) {
      out.push_back(file + ": entry " + std::to_string(m.index) + " has an empty name");
      continue;
    }
    const std::string key = first8(m.name);
    if (auto it = seen.find(key); it != seen.end()) {
      out.push_back(where() + ": name repeats entry " + std::to_string(it->second) + " in its first 8 characters");
    } else {
      seen[key] = m.index;
    }
    PathKind kind = PathKind::Unknown;
    std::string mapPath = lookup(m.name, kind);
    if (!isFile(mapPath, kind)) mapPath = lookup(m.name + ".HD", kind);
    if (!isFile(mapPath, kind)) {
      out.push_back(where() + ": map file not found (by name or with .HD)");
      continue;
    }
    // Names that differ by .HD, by case or by the 8.3 cut lead to one file: the listing gives
    // each the name the file has on the disk.
    auto [at, fresh] = byFile.emplace(mapPath, &m);
    if (!fresh)
      out.push_back(where() + ": leads to the same map file " + mapPath.substr(mapPath.find_last_of('/') + 1) + " as entry " +
                    std::to_string(at->second->index) + " " + printable(at->second->name));
    const FileStart h = snapshot.startAt(mapPath);
    if (!h.wholeHeader()) {
      out.push_back(where() + ": map file has no complete header");
      continue;
    }
    const int t = h.type;
    const bool grid = t >= 5 && t <= 9;
    const int item = grid ? h.rows : h.items;
    const int subj = h.subj;
    const int itro = grid ? h.cols : 0;
    if (t != m.type || item != m.item || subj != m.subj || itro != m.itro)
      out.push_back(where() + ": map header gives type " + std::to_string(t) + " item " + std::to_string(item) +
                    " subj " + std::to_string(subj) + " itro " + std::to_string(itro) + ", the catalog holds type " +
                    std::to_string(m.type) + " item " + std::to_string(m.item) + " subj " + std::to_string(m.subj) +
                    " itro " + std::to_string(m.itro));
  }

  const std::string self = fs::path(path).filename().string();
  for (const std::string& f : snapshot.files()) {
    if (f == self) continue;
    const FileStart& h = *snapshot.start(f);
    if (!h.wholeHeader() || h.type < 1 || h.type > 18) continue;  // no map file
    std::string stem = f;
    if (asciiUpper(stem).size() > 3 && asciiUpper(stem).substr(stem.size() - 3) == ".HD") stem.resize(stem.size() - 3);
    if (!seen.count(first8(stem)) && !seen.count(first8(f)))
      out.push_back(file + ": " + f + " reads as a map file but the catalog does not list it");
  }
  return report;
}

std::vector<std::string> check(const std::string& folder, const std::string& file) {
  return checkCatalog(folder, file).findings;
}

}  // namespace cat::report
