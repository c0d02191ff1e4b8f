// The table of catsuite's subcommands.
#include "commands.h"

namespace cat::tool {

namespace {

// Each row joins a name and its help to the factory that makes the command. Row order is the order
// subcommands() and subcommandNames() give, so moving a row changes what users see. A new command
// needs its row here and its factory declared in commands.h.
constexpr Subcommand kSubcommands[] = {
    {"open", "write INTRPROC, the project state file, the project file and the auxiliary file; takes the session lock",
     makeOpen},
    {"map", "write a map file with the given header words", makeMap},
    {"maps", "write COUNT map files named PREFIX and a number (N0000000, N0000001, ...)", makeMaps},
    {"catalog", "write a directory file holding COUNT maps named PREFIX and a number, as ADD enters them", makeCatalog},
    {"cmdline", "write the command-line file CMDLINE; takes the session lock of the project the suite's files name",
     makeCmdline},
    {"dump", "show a catalog (project or MASTER file) as a table, JSON or CSV", makeDump},
    {"check", "report what in a catalog disagrees with the working directory, and which command mends it", makeCheck},
    {"repair",
     "mend what an interrupted command, a power loss or bit rot left in a catalog (a file of 1 to 31 bytes, bytes past "
     "the last record a catalog can have, a partial last record, a last entry index below 1 or beyond the file, "
     "all-zero entries among the maps, an entry repeated right after itself, stray bytes after the first NUL of a "
     "name); takes the session lock",
     makeRepair},
    {"add", "add maps to a project file as the menu's ADD does (2 NAME), under the session lock", makeAdd},
    {"remove", "remove maps from a project file as the menu's DELETE does (5 NAME), or entries by index, under the session lock",
     makeRemove},
    {"scan",
     "take stock of trees of project folders: every project and catalog, its maps, whether a session holds it, its "
     "MASTER file and the check's findings; reads only",
     makeScan},
};

}  // namespace

// The span views the constant table itself, which lives as long as the program, so callers may
// keep it and the name pointers in it.
std::span<const Subcommand> subcommands() { return kSubcommands; }

std::string subcommandNames() {
  std::string s;
  // The text is empty only before the first name, so a comma goes between names and none at either
  // end. The name is made a std::string because two plain character pointers cannot be added.
  for (const Subcommand& c : kSubcommands) s += (s.empty() ? "" : ", ") + std::string(c.name);
  return s;
}

}  // namespace cat::tool
