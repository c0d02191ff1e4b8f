// Taking stock of trees of project folders: every project (the project file that a folder's
// INTRPROC and state file name, as start-up reads them) and every other file that reads as a
// directory file, with its map count, whether a session holds it, its MASTER file, and the
// catalog check's findings counted by kind. Reads only; folders are read in parallel.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cat::scan {

struct Finding {
  std::string kind;  // e.g. missing-map, residue, uncatalogued-map
  std::string text;  // the check's line
};

struct Project {
  std::string folder;         // the folder's path as walked
  std::string file;           // the directory file's name in it
  // project: named by INTRPROC (or the state file), the file catmnt would open; master: the
  // MASTER directory file named with it, in the same folder (not checked against the folder,
  // whose maps it does not list); catalog: any other file that reads as a directory file.
  std::string role = "catalog";
  bool exists = true;         // false: named but not there
  int maps = 0;               // L - 1 from the header (0 when there is none)
  bool damaged = false;       // not a directory file as catmnt writes them (cut short, say)
  bool inUse = false;         // a session held it when probed
  std::string master;         // the MASTER file named with it ("" none)
  bool masterOpens = false;
  std::vector<Finding> findings;
  std::map<std::string, int> kinds() const;
};

struct Report {
  std::vector<Project> projects;  // sorted by folder, then file
  std::vector<std::string> errors;  // folders or files that could not be read
  size_t folders = 0;
};

struct Progress {
  // Called from the walk and from the readers (never at once): folders walked, projects found,
  // the folder at hand.
  std::function<void(size_t folders, size_t projects, const std::string& current)> show;
};

Report scan(const std::vector<std::string>& roots, unsigned jobs, const Progress& progress = {});

std::string toTable(const Report& r);
std::string toJson(const Report& r);
std::string toCsv(const Report& r);
// One line: projects, whole, damaged, with findings, in use, findings, errors.
std::string summary(const Report& r);
// 0 no finding anywhere, 1 findings, 2 errors.
int exitStatus(const Report& r);

// The kind of one of the check's findings.
std::string kindOf(const std::string& finding);

}  // namespace cat::scan
