// What catsuite's subcommands share.
#include "common.h"

#include <algorithm>
#include <filesystem>

#include "text_out.h"

namespace cat::tool {

// Strips spaces only; tabs and line ends stay. A name of nothing but spaces becomes empty. The
// argument is a copy, so the caller's string is untouched.
std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// "a/b" gives "b", a path without a slash comes back whole, and "a/b/" gives an empty name.
std::string baseName(const std::string& path) {
  const auto cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string kindText(FileKind kind) {
  switch (kind) {
    case FileKind::Missing: return "missing";
    case FileKind::Regular: return "a regular file";
    case FileKind::Folder: return "a folder";
    case FileKind::Fifo: return "a FIFO";
    case FileKind::CharDevice: return "a character device";
    case FileKind::BlockDevice: return "a block device";
    case FileKind::Socket: return "a socket";
    case FileKind::Other: return "no regular file";
  }
  // Reached only by a value that none of the cases names.
  return "no regular file";
}

// The order of the tests decides the answer. A Missing file with a reason is one that could not be
// looked at, not one known to be absent. The reason of a failed read is told only once the file is
// known to be regular and not pseudo.
std::string unreadable(const FileFacts& f) {
  if (f.kind == FileKind::Missing) return f.reason.empty() ? "no such file" : "cannot be looked at: " + f.reason;
  if (f.kind != FileKind::Regular) return kindText(f.kind) + ", not a regular file";
  if (f.pseudo) return "a file of a pseudo file system (the system's own view, no data)";
  if (!f.reason.empty()) return "cannot be read: " + f.reason;
  return "";
}

// On a failed read only the facts are filled in; the text flag and the header words keep their
// defaults.
FileStart readFileStart(const std::string& path, bool listedRegular, std::array<uint8_t, MAP_HEADER_BYTES>* bytes) {
  FileStart s;
  std::array<uint8_t, MAP_HEADER_BYTES> own;
  // The caller's array, when given, is the read buffer itself, so no second copy is made.
  std::array<uint8_t, MAP_HEADER_BYTES>& b = bytes != nullptr ? *bytes : own;
  s.read = readStart(path, b.data(), b.size(), s.got, s.facts, listedRegular);
  if (!s.read) return s;
  // Bytes of the head beyond those read stay zero, as the struct initializes them.
  std::copy_n(b.begin(), std::min(s.got, s.head.size()), s.head.begin());
  const auto end = b.begin() + static_cast<std::ptrdiff_t>(s.got);
  // Bytes from 0x80 up pass the first test and are judged by the UTF-8 check; other control bytes
  // and 0x7F make it no text.
  s.text = std::all_of(b.begin(), end, [](uint8_t c) { return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0x7F); }) &&
           txt::isUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), s.got));
  // A header cut short is not decoded in part: its words all stay 0.
  if (s.wholeHeader()) {
    s.type = map_header_word(b.data(), MAP_TYPE_WORD);
    s.rows = map_header_word(b.data(), MAP_ROWS_WORD);
    s.cols = map_header_word(b.data(), MAP_COLS_WORD);
    s.items = map_header_word(b.data(), MAP_ITEMS_WORD);
    s.subj = map_header_word(b.data(), MAP_SUBJ_WORD);
  }
  return s;
}

bool readCatalog(const std::string& path, suite::Bytes& bytes, uint64_t& length, FileFacts& facts) {
  HostErr err = HostErr::None;
  auto f = openForReading(path, facts, err);
  bytes.clear();
  // Set before the open is checked, so the caller learns the size from the facts even when the
  // file cannot be opened.
  length = facts.size;
  if (!f) return false;
  // The cap bounds the memory used, however large the file is; length still tells the full size.
  bytes.resize(static_cast<size_t>(std::min<uint64_t>(facts.size, DIR_MAX_BYTES)));
  const int64_t got = f->read(0, bytes.data(), bytes.size(), err);
  if (got < 0) {
    facts.reason = "a read error";
    return false;
  }
  bytes.resize(static_cast<size_t>(got));  // a file that shrank meanwhile
  if (length < bytes.size()) length = bytes.size();
  return true;
}

bool outsideFolder(const std::string& folder, const std::string& path) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
  const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const std::filesystem::path rel = p.lexically_relative(base);
  // For the folder /a/b, the path /a/c gives "../c" and lies outside, while /a/b/c gives "c" and
  // lies inside. An empty result means that no relative path exists, which counts as outside.
  return rel.empty() || *rel.begin() == "..";
}

// Only the name goes through txt::shown; why and after are put in as they come. An empty after
// leaves out its semicolon too.
std::string refusal(const std::string& name, const std::string& why, const std::string& after) {
  return "catsuite: " + txt::shown(name) + ": " + why + (after.empty() ? "" : "; " + after) + "\n";
}

}  // namespace cat::tool
