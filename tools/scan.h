// Taking stock of trees of project folders: every project (the project file that a folder's
// INTRPROC and state file name, as start-up reads them) and every other file that reads as a
// directory file, with its maps, whether a session holds it, its MASTER file, and the catalog
// check's findings counted by kind. Reads only. The walk stays inside the trees given: a link to a
// folder is told and not followed (unless asked), nothing of a pseudo file system is walked, and
// each folder and each catalog is visited once by its identity, however many paths lead to it.
// Folders are read in parallel (with fewer threads when the system starts no more), the sessions'
// locks probed one at a time afterwards; the output is the same for any number of jobs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "finding.h"
#include "platform/file_probe.h"

namespace cat::scan {

struct Project {
  std::string folder;         // the folder's path as walked
  std::string file;           // the directory file's name in it (a project file elsewhere: as the suite's files name it)
  std::string path;           // its host path
  // project: named by INTRPROC (or the state file), the file catmnt would open; master: the
  // MASTER directory file named with it, in the same folder (not checked against the folder,
  // whose maps it does not list); catalog: any other file that reads as a directory file.
  std::string role = "catalog";
  bool exists = true;         // false: named but not there, or no file that can be read
  int maps = 0;               // the entries that hold maps, as check counts them
  int catmntMaps = 0;         // the count that catmnt shows (from the header)
  bool isNew = false;         // a project file of no bytes, which catmnt initializes
  bool damaged = false;       // damage that repair mends
  bool inUse = false;         // a session held it when probed
  std::string master;         // the MASTER file named with it ("" none)
  bool masterOpens = false;
  std::vector<report::Finding> findings;  // check's findings and notes
  FileId id;
  std::map<std::string, int> kinds() const;  // the findings (no notes) counted by kind
  size_t counted() const;
};

// A link or folder that the walk did not enter.
struct Skipped {
  std::string path;
  std::string target;  // a link: where it leads
  std::string why;
};

struct Report {
  std::vector<Project> projects;  // sorted by folder, then file
  std::vector<std::string> errors;  // folders or files that could not be read
  std::vector<Skipped> skipped;     // in the order the walk met them
  size_t folders = 0;
};

struct Progress {
  // Called from the walk and from the readers (never at once): folders walked, projects found,
  // the folder at hand.
  std::function<void(size_t folders, size_t projects, const std::string& current)> show;
};

struct Options {
  unsigned jobs = 1;
  bool followLinks = false;  // links to folders followed (never into a pseudo file system)
  Progress progress{};
  // Called before each reader thread is started; it may throw std::system_error as the system does
  // when it starts no more threads (so that the tests can stand in for the system).
  std::function<void()> beforeThread{};
};

Report scan(const std::vector<std::string>& roots, const Options& options);

std::string toTable(const Report& r);
std::string toJson(const Report& r);
std::string toCsv(const Report& r);
// One line: catalogs, folders, whole, new, damaged, with findings, in use, findings, errors.
std::string summary(const Report& r);
// 0 no finding anywhere, 1 findings, 2 errors.
int exitStatus(const Report& r);

}  // namespace cat::scan
