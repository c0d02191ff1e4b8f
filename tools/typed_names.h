// Names as the menu reaches them, by the program's own rules and routines, never a copy of them:
// the word that READIN and GTWORD take from a typed line (run on an in-memory console; one typist
// a thread), whether a
// catalog entry can be reached by any typed word (FNDMAP compares the first 8 characters of the
// entry as UNPKCH gives them), the file names that ADD's lookup tries for a stored name (GTNAM and
// MKFNAM, as is and with .HD), and the typed name that reaches a map file, if any does.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "files/format.h"
#include "text/word.h"

namespace cat::names {

class Typist {
 public:
  Typist();
  ~Typist();
  Typist(const Typist&) = delete;
  Typist& operator=(const Typist&) = delete;
  // The first word that READIN and GTWORD take from a line holding the text (16 words of word
  // text, as the menu hands a name to ADD and DELETE; empty when they take none).
  std::array<Word, 16> wordOf(std::string_view text);
  // The two file names that ADD's lookup tries for a name stored in an entry (16 bytes): the
  // name, then the name with .HD, each as OPNFIL opens it (without the blanks after it); empty
  // where OPNFIL refuses the name. (GTNAM runs on the typist's own I/O layer, which it writes to
  // only for parameters out of range.)
  std::array<std::string, 2> storedMapFiles(const uint8_t* name);
  // The same for a typed word; made: where the two names are kept as GTNAM made them (packed,
  // as ADD's facts hold the name it opened), when given.
  std::array<std::string, 2> typedMapFiles(const std::array<Word, 16>& word, std::array<std::array<Word, 15>, 2>* made = nullptr);

 private:
  std::array<std::string, 2> mapFiles(Word selector, CWords name, std::array<std::array<Word, 15>, 2>* made);
  struct Machine;
  std::unique_ptr<Machine> m_;
};

// The word's characters (word text up to its first 0).
std::string textOf(const std::array<Word, 16>& word);

// Whether a typed word reaches a catalog entry by its stored name (16 bytes).
struct EntryReach {
  bool reachable = true;
  // A byte that is not NUL follows the first NUL among the first 8 characters, and clearing those
  // bytes alone makes the name reachable.
  bool stray = false;
  std::string why;  // why no typed word reaches it
  // The name with the bytes after its first NUL among the first 8 cleared.
  std::array<uint8_t, ENTRY_NAME_BYTES> cleared{};
  // FNDMAP's key: the first 8 characters as UNPKCH gives them.
  std::array<Word, 8> key{};
};
EntryReach entryReach(Typist& typist, const uint8_t* name);


// Where a file name leads in the folder: the host path and whether a regular file is there.
class NameLookup {
 public:
  virtual std::string path(const std::string& fileName, bool& file) = 0;

 protected:
  ~NameLookup() = default;
};

// The typed name by which ADD opens the file of the folder (its name there and its host path;
// exists: it is there already, else it is to be written there), or why none does.
struct FileReach {
  std::string word;    // the typed name that reaches it (upper case, as READIN gives it); empty: none
  std::array<Word, 16> typed{};  // that name as ADD takes it
  // It is reached: the two file names that ADD's lookup tries for that name, and where each of
  // those that the lookup came to leads when it holds a readable file ("" when it was not looked
  // up, or leads to none).
  std::array<std::string, 2> files{}, found{};
  std::array<std::array<Word, 15>, 2> made{};  // those two names as GTNAM made them
  std::string opened;  // none reaches it: what catmnt opens for the file's own name ("" none)
  std::string why;     // none reaches it: why, in a few words
};
FileReach fileReach(Typist& typist, NameLookup& lookup, const std::string& fileName, const std::string& hostPath, bool exists);
// Why none reaches it and what catmnt opens for its name, as a line says it.
std::string openedFor(const FileReach& r);

}  // namespace cat::names
