// Reading a directory file without the dialogue: its entries as flat records (for dump) and the
// findings of a consistency check against the working directory (for check). Nothing is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "suitefiles.h"

namespace cat::report {

struct MapRecord {
  int index = 0;          // directory index (2 for the first map)
  std::string name;       // the NAME field up to its first NUL byte
  std::string nameBytes;  // all 16 bytes of the NAME field
  int bits = 0, status = 0, type = 0, reserved = 0, subj = 0, item = 0, itro = 0, cols = 0, byte = 0;
};

struct Directory {
  size_t length = 0;   // bytes in the file
  size_t records = 0;  // whole 512-byte records
  int last = 0;        // L from the header; 0 when the file has no record 1
  std::vector<MapRecord> maps;  // entries 2 to L that the file holds
};

Directory readDirectory(const suite::Bytes& bytes);
// The same without the maps: the file's length, records and L.
Directory readHeader(const suite::Bytes& bytes);

// Why a file does not look like a directory file: its length is not a multiple of 512, it holds no
// header record, or L is below 1 or beyond the records it holds. Empty when it does.
std::vector<std::string> shapeWarnings(const Directory& d);

// A name as MS-DOS showed it: each byte decoded from code page 437 into UTF-8 (control codes as
// their glyphs too); the characters it shows, for padding a column; bytes in hexadecimal.
std::string printable(const std::string& s);
size_t shownWidth(const std::string& s);
std::string hex(const std::string& bytes);

// The entry with index e (2 or more) of a file's bytes, which must hold it whole.
MapRecord entryAt(const suite::Bytes& bytes, int e);

// The findings of check, one line each beginning with the file's name and a colon (none when the
// catalog and the working directory agree), and the number of map entries examined. A missing
// file throws.
struct CheckReport {
  std::vector<std::string> findings;
  int maps = 0;
};
class FolderSnapshot;
CheckReport checkCatalog(const std::string& folder, const std::string& file);
// The same in a folder already read (scan reads each folder once for everything it does there).
CheckReport checkCatalog(FolderSnapshot& snapshot, const std::string& file);
std::vector<std::string> check(const std::string& folder, const std::string& file);

}  // namespace cat::report
