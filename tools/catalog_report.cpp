// Directory dumps and the catalog check.
#include "catalog_report.h"

#include <algorithm>

#include "text/word.h"
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "io/coding.h"
#include "platform/dosname.h"

namespace cat::report {

namespace fs = std::filesystem;

namespace {

int word(const suite::Bytes& b, size_t offset) {
  return offset + 1 < b.size() ? getWord(&b[offset]) : 0;
}


std::string first8(const std::string& s) { return asciiUpper(s.substr(0, std::min<size_t>(8, s.size()))); }

std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// A file that reads as a map file: two header records and a type from 1 to 18.
bool looksLikeMap(const suite::Bytes& b) {
  if (b.size() < 512) return false;
  const int t = word(b, 122);
  return t >= 1 && t <= 18;
}

}  // namespace

Directory readDirectory(const suite::Bytes& bytes) {
  Directory d;
  d.length = bytes.size();
  d.records = bytes.size() / 512;
  if (d.records == 0) return d;
  d.last = word(bytes, 30);
  const size_t held = d.records * 16;
  for (int e = 2; e <= d.last && static_cast<size_t>(e) <= held; ++e) {
    const size_t off = static_cast<size_t>(e - 1) * 32;
    MapRecord m;
    m.index = e;
    m.nameBytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(off), bytes.begin() + static_cast<std::ptrdiff_t>(off + 16));
    m.name = m.nameBytes.substr(0, m.nameBytes.find('\0'));
    m.bits = bytes[off + 16];
    m.status = bytes[off + 17];
    m.type = word(bytes, off + 18);
    m.reserved = word(bytes, off + 20);
    m.subj = word(bytes, off + 22);
    m.item = word(bytes, off + 24);
    m.itro = word(bytes, off + 26);
    m.cols = word(bytes, off + 28);
    m.byte = word(bytes, off + 30);
    d.maps.push_back(m);
  }
  return d;
}

std::string toTable(const Directory& d) {
  std::ostringstream o;
  o << "last entry index " << d.last << ", " << d.maps.size() << " maps\n";
  char line[160];
  std::snprintf(line, sizeof line, "%5s  %-16s %4s %6s %5s %5s %5s %5s %5s %5s %5s\n", "INDEX", "NAME", "BITS",
                "STATUS", "TYPE", "RESV", "SUBJ", "ITEM", "ITRO", "COLS", "BYTE");
  o << line;
  for (const MapRecord& m : d.maps) {
    std::snprintf(line, sizeof line, "%5d  %-16s %4d %6d %5d %5d %5d %5d %5d %5d %5d\n", m.index,
                  printable(m.name).c_str(), m.bits, m.status, m.type, m.reserved, m.subj, m.item, m.itro, m.cols,
                  m.byte);
    o << line;
  }
  return o.str();
}

std::string toJson(const Directory& d, const std::string& file) {
  nlohmann::json maps = nlohmann::json::array();
  for (const MapRecord& m : d.maps) {
    maps.push_back({{"index", m.index}, {"name", printable(m.name)}, {"bits", m.bits}, {"status", m.status},
                    {"type", m.type}, {"reserved", m.reserved}, {"subj", m.subj}, {"item", m.item},
                    {"itro", m.itro}, {"cols", m.cols}, {"byte", m.byte}});
  }
  nlohmann::json j{{"file", file}, {"length", d.length}, {"last", d.last}, {"maps", maps}};
  return j.dump(2) + "\n";
}

std::string toCsv(const Directory& d) {
  std::ostringstream o;
  o << "index,name,bits,status,type,reserved,subj,item,itro,cols,byte\n";
  for (const MapRecord& m : d.maps) {
    std::string n = printable(m.name);
    if (n.find_first_of(",\"") != std::string::npos) {
      std::string q = "\"";
      for (char c : n) q += c == '"' ? std::string("\"\"") : std::string(1, c);
      n = q + "\"";
    }
    o << m.index << ',' << n << ',' << m.bits << ',' << m.status << ',' << m.type << ',' << m.reserved << ','
      << m.subj << ',' << m.item << ',' << m.itro << ',' << m.cols << ',' << m.byte << '\n';
  }
  return o.str();
}

std::vector<std::string> check(const std::string& folder, const std::string& file) {
  std::vector<std::string> out;
  const std::string path = resolveDosPath(folder, file);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return {file + ": no such directory file"};
  const suite::Bytes bytes = suite::readFile(path);
  const Directory d = readDirectory(bytes);
  if (d.length % 512 != 0) out.push_back(file + ": length " + std::to_string(d.length) + " is not a multiple of 512");
  if (d.records == 0) {
    out.push_back(file + ": holds no header record");
    return out;
  }
  if (d.last < 1) out.push_back(file + ": header last entry index " + std::to_string(d.last) + " is below 1");
  if (d.last > static_cast<int>(d.records * 16))
    out.push_back(file + ": header last entry index " + std::to_string(d.last) + " lies beyond the " +
                  std::to_string(d.records) + " records of the file");

  std::map<std::string, int> seen;
  for (const MapRecord& m : d.maps) {
    const std::string where = file + ": entry " + std::to_string(m.index) + " " + printable(m.name);
    if (m.name.empty()) {
      out.push_back(file + ": entry " + std::to_string(m.index) + " has an empty name");
      continue;
    }
    const std::string key = first8(m.name);
    if (auto it = seen.find(key); it != seen.end()) {
      out.push_back(where + ": name repeats entry " + std::to_string(it->second) + " in its first 8 characters");
    } else {
      seen[key] = m.index;
    }
    std::string mapPath = resolveDosPath(folder, m.name);
    if (!fs::is_regular_file(mapPath, ec)) mapPath = resolveDosPath(folder, m.name + ".HD");
    if (!fs::is_regular_file(mapPath, ec)) {
      out.push_back(where + ": map file not found (by name or with .HD)");
      continue;
    }
    const suite::Bytes h = suite::readFile(mapPath);
    if (h.size() < 512) {
      out.push_back(where + ": map file has no complete header");
      continue;
    }
    const int t = word(h, 122);
    const bool grid = t >= 5 && t <= 9;
    const int item = grid ? word(h, 118) : word(h, 124);
    const int subj = word(h, 132);
    const int itro = grid ? word(h, 120) : 0;
    if (t != m.type || item != m.item || subj != m.subj || itro != m.itro)
      out.push_back(where + ": map header gives type " + std::to_string(t) + " item " + std::to_string(item) +
                    " subj " + std::to_string(subj) + " itro " + std::to_string(itro) + ", the catalog holds type " +
                    std::to_string(m.type) + " item " + std::to_string(m.item) + " subj " + std::to_string(m.subj) +
                    " itro " + std::to_string(m.itro));
  }

  const std::string self = fs::path(path).filename().string();
  std::vector<std::string> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path().filename().string());
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    if (f == self) continue;
    if (!looksLikeMap(suite::readFile((fs::path(folder) / f).string()))) continue;
    std::string stem = f;
    if (asciiUpper(stem).size() > 3 && asciiUpper(stem).substr(stem.size() - 3) == ".HD") stem.resize(stem.size() - 3);
    if (!seen.count(first8(stem)) && !seen.count(first8(f)))
      out.push_back(file + ": " + f + " reads as a map file but the catalog does not list it");
  }
  return out;
}

}  // namespace cat::report
