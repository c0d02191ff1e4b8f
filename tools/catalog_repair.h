// Repairing a catalog after an interrupted command, a power loss or bit rot: under the session
// lock, the damages that catalog_damage.h names are mended through the program's own directory
// routines, ordered and synced. Only a catalog is repaired (catalog_kind.h); when nothing is to
// be mended, repair names the commands that serve check's other findings.
#pragma once

#include <ostream>
#include <string>

namespace cat::repair {

// Takes the session lock first (a project in use: 2, nothing on out), then prints each change
// (or, with dryRun, each change it would make) on out. Returns 0 when the file was repaired or
// needed nothing, 2 on an error (reported on err): a file that is no catalog (force: taken as one
// all the same, unless it is one of the suite's own files), one that cannot be read, a failed write.
int repair(const std::string& folder, const std::string& file, bool dryRun, bool force, std::ostream& out,
           std::ostream& err);

}  // namespace cat::repair
