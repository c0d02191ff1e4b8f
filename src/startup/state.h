// The shared state of one run: the input line, the path block, the file table, the map counts,
// the console channels and the names list that start-up fills from the suite's files, and the
// state that the main program shares with its commands.
#pragma once

#include <array>
#include <vector>

#include "files/cache.h"
#include "io/iosys.h"
#include "input/input.h"
#include "input/names.h"
#include "text/word.h"

namespace cat {

struct InputLine {
  std::array<Word, 80> text{};
  Word pos = 0;
  Word len = 80;
};

struct PathBlock {
  std::array<Word, 25> master{};   // MASTER directory file path
  Word carried = 0;
  std::array<Word, 25> project{};  // project file name
  std::array<Word, 8> dir{};       // working directory name
};

// The channels are fixed, and these are all of them: the second auxiliary file has a channel of
// its own, although this program only carries its name and never opens it; INTRPROC and then
// CMDLINE are read on one channel at the start.
struct FileTable {
  static constexpr Word consoleCh = 0;  // the main program's console
  static constexpr Word masterCh = 1;
  static constexpr Word projCh = 2;
  static constexpr Word auxCh = 7;
  static constexpr Word aux2Ch = 8;
  static constexpr Word mapCh = 10;     // a map file, while ADD reads its header
  static constexpr Word intrCh = 50;    // INTRPROC
  static constexpr Word cmdCh = 50;     // CMDLINE
  static constexpr Word stateCh = 55;   // the project state file
  // The auxiliary file name (words 1 to 12) and the second auxiliary file name (13 to 24), one
  // after the other: a first name without an end runs on into the second.
  std::array<Word, 24> auxNames{};
  Words aux() { return Words(auxNames).subspan(0, 12); }
  Words aux2() { return Words(auxNames).subspan(12, 12); }
};

// Read together from the project state file. The master map count is carried for the suite's
// other programs and read by nothing here; the map count is the project file's.
struct MapCounts {
  Word master = 0;
  Word maps = 0;
};

// Everything of one run of the program.
struct Run {
  explicit Run(IoSystem& io) : io(io), in{io, 6, 5, 0}, files{io, 6, {}} {}
  IoSystem& io;
  InputEnv in;      // console channels and the status of the last line read
  FilesEnv files;   // the block cache
  // Filled by start-up.
  InputLine line;
  PathBlock paths;
  FileTable table;
  MapCounts counts;
  NamesList names;
  std::vector<std::vector<uint8_t>> carried;  // the state file's records as read, kept unread
  // The main program's own state, kept from one pass of the menu loop to the next.
  Word last = 0;                      // the last entry index; ADD and DELETE move it
  std::array<Word, 16> choiceWord{};  // a choice typed ahead skips the menu; ADD's map name
  std::array<Word, 16> entry{};       // FIND, LIST, DELETE: a map name, then an entry
};

inline bool emptyText(CWords t) { return t.empty() || t[0] == 0; }

}  // namespace cat
