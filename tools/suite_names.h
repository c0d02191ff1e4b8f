// The names that a folder's suite files give, read by the program's own readers as start-up reads
// them: the project file and the MASTER file that catmnt opens there (the state file's names
// winning over INTRPROC's), and the suite's own files, which are never catalogs nor maps:
// INTRPROC, CMDLINE, the project's state file and its auxiliary files. A FIFO, a device or a file
// of a pseudo file system in place of INTRPROC or the state file is never read, and is named.
#pragma once

#include <string>
#include <vector>

#include "platform/dosname.h"
#include "platform/host.h"

namespace cat::suite {

struct SuiteNames {
  bool intrproc = false;  // INTRPROC is there and was read
  // Why INTRPROC or the state file could not be read, as a finding's text begins ("INTRPROC: a
  // FIFO, not a regular file"); empty when nothing stood in the way.
  std::string problem;
  // The files as catmnt names them (its file names, without the blanks after them), and their
  // host paths; empty when the suite's files name none.
  std::string project, master, state;
  std::string projectPath, masterPath;
  // The suite's own files, and what each is ("the suite's inter-process file"): by their host
  // paths where they are there as named, else by their names in the folder (as catmnt finds a name:
  // ignoring case, or cut to 8.3), so that a name that is not there costs no listing.
  struct Own {
    Own(std::string p, std::string n, std::string r) : path(std::move(p)), name(std::move(n)), role(std::move(r)), cut(cut83(name)) {}
    std::string path;
    std::string name;
    std::string role;
    std::string cut;  // the name in 8.3 form
  };
  std::vector<Own> own;
  std::string folder;  // the folder, with a separator after it

  // What the file at the host path is when it is one of the suite's own files, else "".
  std::string ownRole(const std::string& hostPath) const;
  // "project" or "master" when the suite's files name the file at the host path, else "".
  std::string catalogRole(const std::string& hostPath) const;
};

// The names of the folder that the host works in (its names resolved as catmnt resolves them).
SuiteNames readSuiteNames(Host& host, const std::string& folder);

}  // namespace cat::suite
