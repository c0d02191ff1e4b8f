// What catsuite's subcommands share: names trimmed and cut to their last part, the start of a file
// read (what a directory header and a map header need), a catalog read as far as the format can
// use it, what a file that is no regular one is called, and the error lines they refuse with.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "files/format.h"
#include "platform/file_probe.h"
#include "suitefiles.h"

namespace cat::tool {

// The name without the blanks after it.
std::string trimRight(std::string s);
// The last part of a path (after its last separator).
std::string baseName(const std::string& path);

// What a path that is no regular file is ("a folder", "a FIFO", "a character device", ...).
std::string kindText(FileKind kind);
// Why the file at a path cannot be read for its content, in a few words ("no such file", "a
// FIFO, not a regular file", "on a pseudo file system", "cannot be read: Permission denied");
// empty when it can.
std::string unreadable(const FileFacts& facts);

// The start of a file, read as far as a map header reaches and kept as far as the tools look at
// it: its first bytes (a directory header entry's), whether they are text, the map header's words.
struct FileStart {
  FileFacts facts;
  bool read = false;  // the bytes were read
  size_t got = 0;     // bytes of the map header's length that the file holds
  std::array<uint8_t, DIR_ENTRY_BYTES> head{};
  bool text = false;  // the bytes read are text (printable UTF-8, tabs and line ends)
  int16_t type = 0, rows = 0, cols = 0, items = 0, subj = 0;  // the map header's words, when it is whole
  bool wholeHeader() const { return read && got == MAP_HEADER_BYTES; }
  // It holds a whole map header of a type that ADD takes.
  bool readsAsMap() const { return wholeHeader() && map_type_legal(type); }
};
// listedRegular: a folder's listing has just said that it is a regular file. bytes: where the
// bytes read are kept as well (the first `got` of them), when given.
FileStart readFileStart(const std::string& path, bool listedRegular = false,
                        std::array<uint8_t, MAP_HEADER_BYTES>* bytes = nullptr);

// The bytes of a directory file that any catalog can use (at most its first DIR_MAX_BYTES);
// length: the file's own length. False, with the facts saying why, when it cannot be read.
bool readCatalog(const std::string& path, suite::Bytes& bytes, uint64_t& length, FileFacts& facts);

// True when the host path lies outside the folder (its links followed).
bool outsideFolder(const std::string& folder, const std::string& path);

// "catsuite: NAME: WHY; nothing changed" and the like: the one line of a refusal.
std::string refusal(const std::string& name, const std::string& why, const std::string& after);

}  // namespace cat::tool
