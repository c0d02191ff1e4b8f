// catsuite open: the suite's files of a project written, each name checked against what catmnt
// makes of it and against the suite's own files, under the session lock.
#include <algorithm>

#include "commands.h"
#include "common.h"
#include "open_names.h"
#include "platform/dosname.h"
#include "suite_disk.h"
#include "suitefiles.h"

namespace cat::tool {

namespace {

// Writes the set of files that describes a project to catmnt, or refuses before the first write.
// The options fill spec_ and a few strings and flags, which run folds into the settings and
// OpenOptions. Then come the checks, in order: the arguments, clashes with the suite's own files,
// whether each path can be written, and the locks on the project files. Only after all of them
// does the loop write, keep or create each file, and the folders are synced last.
class Open final : public Command {
 public:
  void define(CLI::App& a) override {
    a.add_option("project", spec_.project, "project file name (e.g. ROADS.DT)")->required();
    a.add_option("--master", spec_.master, "MASTER directory file path (created empty when missing)");
    a.add_option("--dir", spec_.dir, "working directory name (empty: none known)")->capture_default_str();
    a.add_option("--aux", spec_.aux, "auxiliary file name (default: the project's name with .AX)");
    a.add_option("--aux2", spec_.aux2, "second auxiliary file name");
    a.add_option("--carried", spec_.carried, "the word kept with the MASTER path");
    a.add_option("--con-in", spec_.conIn, "console input channel (above 6: read from the file named next on catmnt's command line)")
        ->capture_default_str();
    a.add_option("--master-count", spec_.masterCount, "master map count");
    a.add_option("--map-count", spec_.mapCount, "map count");
    a.add_option("--names-word", spec_.names, "a word of the names list (repeatable)");
    a.add_option("--state-project", stateProject_, "project file name in the state file, in place of the project's");
    a.add_option("--state-master", stateMaster_, "MASTER path in the state file");
    a.add_option("--state-dir", stateDir_, "directory name in the state file");
    a.add_option("--state-aux", stateAux_, "auxiliary file name in the state file");
    a.add_option("--state-aux2", stateAux2_, "second auxiliary file name in the state file");
    a.add_flag("--no-state", noState_, "write no project state file");
    a.add_flag("--no-project", noProject_, "create no project file");
    a.add_flag("--no-aux", noAux_, "create no auxiliary file");
  }

  int run(const Context& c) override {
    // The state overrides are optional values, set only from text that is not empty. Left unset,
    // value_or in ownFiles falls back to the project's own setting; an option given as an empty
    // string therefore counts as not given.
    if (!stateProject_.empty()) spec_.stateProject = stateProject_;
    if (!stateMaster_.empty()) spec_.stateMaster = stateMaster_;
    if (!stateDir_.empty()) spec_.stateDir = stateDir_;
    if (!stateAux_.empty()) spec_.stateAux = stateAux_;
    if (!stateAux2_.empty()) spec_.stateAux2 = stateAux2_;
    suite::OpenOptions opts;
    // The command line says what to leave out, the options say what to write, so each flag is
    // inverted.
    opts.stateFile = !noState_;
    opts.projectFile = !noProject_;
    opts.auxFile = !noAux_;
    // Every argument is checked before any file is written.
    auto problems = suite::openProblems(spec_, opts);
    suite::SuiteDisk disk(c.folder);
    // Runs only when the arguments themselves passed, so the names it compares have been through
    // openProblems. All problems of one stage are printed together.
    if (problems.empty()) problems = ownFiles(disk, opts);
    if (!problems.empty()) {
      for (const std::string& p : problems) c.err << "catsuite: " << p << "\n";
      c.err << "catsuite: nothing written\n";
      return 2;
    }
    const auto files = suite::projectFiles(spec_, opts);
    std::vector<std::string> paths;
    // paths stays parallel to files: the write loop below pairs paths[i] with files[i], so each
    // file must add exactly one path. Unlike the checks above, this one stops at the first file
    // that fails.
    for (const auto& f : files) {
      paths.push_back(disk.resolve(f.name));
      if (const std::string why = suite::SuiteDisk::unwritable(paths.back()); !why.empty()) {
        c.err << refusal(f.name, "cannot be written: " + why, "nothing written");
        return 2;
      }
    }
    // A session works on the project file that the state file names, or INTRPROC when there is
    // none: each that exists is locked while the files are written.
    std::vector<std::string> projects{spec_.project};
    if (opts.stateFile && spec_.stateProject) projects.push_back(*spec_.stateProject);
    // All locks are taken before the first write, so a second project found in use still leaves
    // the folder unchanged.
    for (const std::string& p : projects)
      if (!disk.lock(p)) {
        c.err << refusal(p, "in use by another session", "nothing written");
        return 2;
      }
    std::vector<std::string> done;
    for (size_t i = 0; i < files.size(); ++i) {
      // Paths are compared after resolving, so two spellings of one file count as one. The first
      // entry in the order of files wins, and a later one neither overwrites it nor prints a line.
      if (std::find(done.begin(), done.end(), paths[i]) != done.end()) continue;  // one file under two names
      done.push_back(paths[i]);
      // A file marked keep may hold a user's data: its bytes are never written here, it is only
      // created empty when no such file exists.
      if (!files[i].keep) {
        disk.write(paths[i], files[i].bytes);
        c.out << "wrote " << files[i].name << "\n";
      } else if (disk.isFile(paths[i])) {
        c.out << "kept " << files[i].name << " as it was\n";
      } else {
        disk.create(paths[i]);
        c.out << "created " << files[i].name << " (empty)\n";
      }
    }
    disk.syncFolders();
    return 0;
  }

 private:
  // A project file or MASTER name that names one of the suite's own files in the folder: the
  // project file would be read as INTRPROC, CMDLINE, its own state or auxiliary file, or the
  // MASTER file, and the other way round.
  std::vector<std::string> ownFiles(suite::SuiteDisk& disk, const suite::OpenOptions& opts) {
    const bool state = opts.stateFile;
    // The names that catmnt will read are the ones to check. With project ROADS.DT and
    // --state-project OLD.DT this is OLD.DT; with --no-state added, the override has no effect and
    // it is ROADS.DT.
    const std::string project = state ? spec_.stateProject.value_or(spec_.project) : spec_.project;
    const std::string master = state ? spec_.stateMaster.value_or(spec_.master) : spec_.master;
    const std::string aux = state ? spec_.stateAux.value_or(suite::auxNameOf(spec_)) : suite::auxNameOf(spec_);
    const std::string aux2 = state ? spec_.stateAux2.value_or(spec_.aux2) : spec_.aux2;
    // An empty name means no file and matches nothing, not even another empty one. The rest are
    // compared as resolved host paths, ignoring case.
    auto same = [&disk](const std::string& a, const std::string& b) {
      return !a.empty() && !b.empty() && sameIgnoringCase(disk.resolve(a), disk.resolve(b));
    };
    const std::pair<std::string, std::string> own[] = {
        {"INTRPROC", "the suite's inter-process file"},
        {"CMDLINE", "the suite's command-line file"},
        {suite::stateFileName(spec_.project), "the project's state file"},
        {aux, "the project's auxiliary file"},
        {aux2, "the project's second auxiliary file"},
    };
    std::vector<std::string> out;
    // Adds one problem for each role that the name matches. A project named CMDLINE gives "the
    // project file 'CMDLINE' names the suite's command-line file CMDLINE, which is never a
    // catalog".
    auto against = [&](const char* what, const std::string& name, const std::string& other, const char* otherWhat) {
      if (name.empty()) return;
      for (const auto& [n, role] : own)
        if (same(name, n)) out.push_back(std::string(what) + " '" + name + "' names " + role + " " + n + ", which is never a catalog");
      if (same(name, other)) out.push_back(std::string(what) + " '" + name + "' names the " + otherWhat + " as well");
    };
    against("the project file", project, master, "MASTER file");
    // The other name is left empty here, because the call above has already compared the project
    // with the MASTER file; passing it again would report the same clash twice.
    against("the MASTER file", master, {}, "");
    return out;
  }

  suite::ProjectSettings spec_;
  std::string stateProject_, stateMaster_, stateDir_, stateAux_, stateAux2_;
  bool noState_ = false, noProject_ = false, noAux_ = false;
};

}  // namespace

std::unique_ptr<Command> makeOpen() { return std::make_unique<Open>(); }

}  // namespace cat::tool
