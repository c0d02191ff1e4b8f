// ADD's and DELETE's work once the dialogue has the map's name: the routines that the menu's
// commands run (and catsuite's add and remove with them), each reporting its steps to a sink as
// they happen, so that the menu writes its records between them, and ending in an outcome.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "files/format.h"
#include "startup/state.h"

namespace cat {

constexpr Word kConsole = FileTable::consoleCh;
constexpr Word kProject = FileTable::projCh;
constexpr Word kMapCh = FileTable::mapCh;

enum class AddOutcome {
  DamagedHeader,      // a header whose count is below 1 over entries that hold maps: nothing written
  AlreadyListed,      // an entry holds the name (its first 8 characters)
  NoMapFile,          // no file under the name, nor with .HD
  NoWholeHeader,      // the map file holds no two whole header records
  IllegalType,        // a type outside 1 to 18
  DirectoryFull,      // ADDMAP found no entry left
  EntryAccessFailed,  // an entry could not be read or written (the directory routines said so)
  Added,
};

// What ADD learnt on its way.
struct AddFacts {
  Word found = 0;                         // AlreadyListed: the entry that holds the name
  std::array<Word, 15> fileName{};        // the map file's name as it was opened (packed), or last tried
  std::array<Word, MAP_HEADER_WORDS> header;    // the map header, once read (not set before)
  Word type = 0;                          // its map type
  Word index = 0;                         // Added: the entry written
  Word status = 0;                        // the status of the step that ended it
};

// Where ADD tells its steps, at the moment the menu writes its record for each.
class AddSink {
 public:
  // The header was read and the map file closed; the entry is not written yet (the type record,
  // and the refusal of an illegal type, come here).
  virtual void headerRead(const AddFacts&) {}
  // The command ends with the outcome. NoWholeHeader is told before the map file is closed.
  virtual void ended(AddOutcome, const AddFacts&) {}

 protected:
  ~AddSink() = default;
};

// ADD for a name in word text (16 words, as GTWORD leaves it): the header guard, the lookup of the
// name, the map file opened under the name or with .HD, its two header records read, the type
// checked, and the entry written by ADDMAP. The run's last entry index and map count follow it.
AddOutcome addNamedMap(Run& run, Words name, AddSink& sink, AddFacts& facts);

enum class DeleteOutcome {
  NoMaps,             // the directory holds no map: nothing done, nothing said
  NotListed,          // no entry holds the name (DELMAP said so)
  EntryAccessFailed,  // an entry could not be read or written (the directory routines said so)
  Deleted,
};

// DELETE for a name in word text (16 words): DELMAP finds the entry and closes the gap. index:
// the entry that was removed (or found, when an access failed), else 0; removed (16 words, when
// given): that entry as it was.
DeleteOutcome deleteNamedMap(Run& run, Words name, Word& index, Words removed = {});

// What became of one name of several deleted at once.
struct NamedDelete {
  DeleteOutcome outcome = DeleteOutcome::NotListed;
  Word index = 0;                                  // the entry, numbered as it was when its turn came
  std::array<Word, DIR_ENTRY_WORDS> removed{};     // Deleted: that entry as it was
};

// DELETE for each name (16 words of word text each), one after another, as deleteNamedMap does
// for each: the same entries found and the same file left, but written once, in one ordered pass
// (DELENTS) after every name had its turn. A failed access leaves the names that would have been
// deleted EntryAccessFailed (the directory routines reported it), and nothing counted deleted.
std::vector<NamedDelete> deleteNamedMaps(Run& run, std::span<const std::array<Word, 16>> names);

}  // namespace cat
