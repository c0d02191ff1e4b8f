// A finding of check (and of scan, which counts them by kind): a value holding its kind, the
// entries it concerns and its line, made here and only here, each line beginning with the
// catalog's name and a colon and saying which command mends what it names. Notes are told the
// same way but are no findings (they do not count, nor change an exit status).
#pragma once

#include <string>
#include <vector>

namespace cat::report {

struct DamagePlan;

enum class Kind {
  // What repair mends.
  Length,      // a last record cut short
  TooLong,     // bytes past the last record any catalog can have
  NoHeader,    // 1 to 31 bytes: no whole header
  LastIndex,   // a last entry index below 1 or past the file
  Residue,     // all-zero entries among the maps, an entry repeated right after itself
  StrayBytes,  // bytes after the first NUL of a name, which repair clears
  // What other commands (or a rename) mend.
  EmptyName,
  RepeatedName,
  UnreachableName,
  MissingMap,
  SharedMapFile,
  NotAMapFile,     // an entry leads to a FIFO, a device, a folder or a file of a pseudo file system
  ShortMapHeader,
  HeaderMismatch,
  UncataloguedMap,
  UnreachableFile,  // a map file that no typed name reaches
  ProjectMissing,   // named by the suite's files, not there (scan)
  NotAFile,         // named by the suite's files, no regular file (scan)
  SuiteFiles,       // INTRPROC or the state file cannot be read (scan)
  // Notes.
  NewProject,     // a project file of 0 bytes, which catmnt initializes
  OutsideFolder,  // an entry's name leads outside the working folder
  UnreadSuiteFile,  // INTRPROC or the state file could not be read for the names they give
};

// The kind as scan, --json and --csv name it ("missing-map").
const char* kindName(Kind kind);
// Damage that repair mends.
bool isDamage(Kind kind);
// A note: told, not counted.
bool isNote(Kind kind);

struct Finding {
  Kind kind;
  std::vector<int> entries;  // the entries it concerns (directory indexes), none for the file as a whole
  std::string text;          // its line: "FILE: ..."
};

// The findings of the damages that repair mends, in the order repair mends them.
std::vector<Finding> damageFindings(const DamagePlan& plan, const std::string& file);

// Findings of one entry (index, its name as a line shows it).
struct EntryAt {
  std::string file;  // the catalog, as a line shows it
  int index;
  std::string name;
};
Finding emptyName(const EntryAt& e);
Finding repeatedName(const EntryAt& e, int first, bool afterClearing);
Finding unreachableName(const EntryAt& e, const std::string& why);
Finding missingMap(const EntryAt& e, const std::string& longer);  // longer: a file whose name begins with the 10 stored characters
Finding sharedMapFile(const EntryAt& e, const std::string& mapFile, const EntryAt& first);
Finding notAMapFile(const EntryAt& e, const std::string& mapFile, const std::string& what);
Finding shortMapHeader(const EntryAt& e, const std::string& mapFile);
Finding headerMismatch(const EntryAt& e, const std::string& gives, const std::string& holds);
Finding outsideFolder(const EntryAt& e, const std::string& where);
// Findings of the folder's files.
Finding uncataloguedMap(const std::string& file, const std::string& mapFile, const std::string& word);
// because: what keeps every typed name from it, and what catmnt does with its own name.
Finding unreachableFile(const std::string& file, const std::string& mapFile, const std::string& because);
Finding newProject(const std::string& file);
// Findings of scan about the suite's files of a folder.
Finding projectMissing(const std::string& file);
Finding notAFile(const std::string& file, const std::string& what);
Finding suiteFiles(const std::string& problem);
// The same as a note of check.
Finding unreadSuiteFile(const std::string& file, const std::string& problem);

}  // namespace cat::report
