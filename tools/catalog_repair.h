// Repairing a directory file after an interrupted command: the residue that such a command can
// leave is removed through the program's own ordered and synced directory writes, under the
// session lock.
#pragma once

#include <ostream>
#include <string>

namespace cat::report {

// Prints each change (or, with dryRun, each change it would make) on out. Returns 0 when the
// file was repaired or needed nothing, 2 on an error (reported on err).
int repair(const std::string& folder, const std::string& file, bool dryRun, std::ostream& out, std::ostream& err);

}  // namespace cat::report
