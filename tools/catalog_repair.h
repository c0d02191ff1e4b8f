// Repairing a directory file after an interrupted command or a power loss: under the session
// lock, the damages that catalog_damage.h names are mended through the program's own directory
// routines, ordered and synced.
#pragma once

#include <ostream>
#include <string>

namespace cat::repair {

// Takes the session lock first (a project in use: 2, nothing on out), then prints each change
// (or, with dryRun, each change it would make) on out. Returns 0 when the file was repaired or
// needed nothing, 2 on an error (reported on err), a file of 1 to 31 bytes among them.
int repair(const std::string& folder, const std::string& file, bool dryRun, std::ostream& out, std::ostream& err);

}  // namespace cat::repair
