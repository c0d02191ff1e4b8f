// Bringing a catalog in line with its map files: the menu's ADD and DELETE (the routines of
// catalog/map_edits.h) run for each name, under the session lock, on names typed as the menu takes
// them; and entries removed by index (those whose map file is missing, or given by number)
// through the program's own move loop. What they write is what the typed commands 2 NAME and
// 5 NAME write.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/host.h"

namespace cat::edit {

struct Request {
  std::string project;             // the project file, as its name is given in the folder
  std::vector<std::string> names;  // map names as typed (upper-cased, at most 12 characters)
  bool every = false;              // add: every map file not reached yet; remove: every entry without its file
  bool dryRun = false;             // the same steps on a copy of the project file in memory
  std::vector<int> entries{};      // remove: entries by their index
  bool force = false;              // the project file is a catalog, whatever the rule says
};

// Exit status: 0 every name done, 1 any refused or not found (each said on its line of out),
// 2 an error (a missing, damaged or no catalog, the project in use, a failed write), said on err.
// The folder is read once for add's `every`; every file is reached through the host.
int addMaps(Host& host, const std::string& folder, const Request& r, std::ostream& out, std::ostream& err);
int removeMaps(Host& host, const std::string& folder, const Request& r, std::ostream& out, std::ostream& err);

// The same on the real disk, below the folder.
int addMaps(const std::string& folder, const Request& r, std::ostream& out, std::ostream& err);
int removeMaps(const std::string& folder, const Request& r, std::ostream& out, std::ostream& err);

}  // namespace cat::edit
