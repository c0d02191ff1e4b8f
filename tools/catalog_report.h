// Reading a directory file without the dialogue: its entries as flat records (for dump) and the
// check of a catalog against its working directory (for check and scan): every damage that repair
// mends, every name that no typed word reaches, every entry whose map file is missing, no regular
// file or disagrees with it, and every map file of the folder that the catalog does not list,
// each a finding that says which command mends it. Nothing is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "finding.h"
#include "suite_names.h"
#include "suitefiles.h"
#include "typed_names.h"

namespace cat::report {

struct MapRecord {
  int index = 0;          // directory index (2 for the first map)
  std::string name;       // the NAME field up to its first NUL byte
  std::string nameBytes;  // all 16 bytes of the NAME field
  int bits = 0, status = 0, type = 0, reserved = 0, subj = 0, item = 0, itro = 0, cols = 0, byte = 0;
};

struct Directory {
  uint64_t length = 0;  // bytes in the file
  size_t records = 0;   // whole 512-byte records (of those that any catalog can have)
  int last = 0;         // L from the header; 0 when the file has no record 1
  std::vector<MapRecord> maps;  // entries 2 to L that the file holds
};

Directory readDirectory(const suite::Bytes& bytes);
// The same without the maps: the file's length, records and L.
Directory readHeader(const suite::Bytes& bytes, uint64_t length);

// Why a file does not look like a directory file: its length is not a multiple of 512, it holds no
// header record, or L is below 1 or beyond the records it holds. Empty when it does.
std::vector<std::string> shapeWarnings(const Directory& d);

// A name as MS-DOS showed it: each byte decoded from code page 437 into UTF-8 (control codes as
// their glyphs too); the characters it shows, for padding a column.
std::string printable(const std::string& s);
size_t shownWidth(const std::string& s);

// The entry with index e (2 or more) of a file's bytes, which must hold it whole.
MapRecord entryAt(const suite::Bytes& bytes, int e);

struct CheckReport {
  std::vector<Finding> findings;  // the findings and notes, in the order check writes them
  int maps = 0;        // the entries that hold maps (as repair leaves the catalog)
  int catmntMaps = 0;  // the map count that catmnt shows (from the header)
  bool isNew = false;  // a project file of no bytes, which catmnt initializes
  size_t counted() const;  // the findings that are no notes
  bool damaged() const;    // any of them is damage that repair mends
};

class FolderSnapshot;

// What check needs of a catalog: its name as given, its host path, its bytes as far as any
// catalog reaches, its length, and whether its entries are the folder's maps (not so for the
// MASTER file, which lists the suite's maps).
struct CatalogBytes {
  std::string file;
  std::string path;
  suite::Bytes bytes;
  uint64_t length = 0;
  bool folderMaps = true;
};
CheckReport checkCatalog(FolderSnapshot& snapshot, const suite::SuiteNames& names, names::Typist& typist,
                         const CatalogBytes& catalog);

// The same in a folder, for a file that the rule counts as a catalog (with force: any regular
// file); a file that is none throws with the line that says why.
CheckReport checkCatalog(const std::string& folder, const std::string& file, bool force = false);
// The texts of its findings and notes.
std::vector<std::string> check(const std::string& folder, const std::string& file, bool force = false);

}  // namespace cat::report
