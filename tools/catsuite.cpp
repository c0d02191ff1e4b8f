// catsuite: writes the files that the suite's other programs leave in a working directory, and
// reads a catalog without the dialogue.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "archive_commands.h"
#include "catalog_repair.h"
#include "catalog_dump.h"
#include "catalog_report.h"
#include "files/format.h"
#include "open_names.h"
#include "platform/dosname.h"
#include "suite_disk.h"
#include "suitefiles.h"

namespace {

using cat::suite::Bytes;
using cat::suite::SuiteDisk;

// The host paths of new files, found as catmnt finds names. False, after the error, when one
// cannot be written or (without force) one exists already: then nothing is written.
bool newFiles(SuiteDisk& disk, const std::vector<std::string>& names, bool force, std::vector<std::string>& paths) {
  size_t existing = 0;
  std::string first;
  for (const std::string& name : names) {
    const std::string path = disk.resolve(name);
    if (const std::string why = SuiteDisk::unwritable(path); !why.empty()) {
      std::cerr << "catsuite: " << name << ": cannot be written: " << why << "; nothing written\n";
      return false;
    }
    if (!force && disk.isFile(path) && existing++ == 0) first = name;
    paths.push_back(path);
  }
  if (existing > 0) {
    std::cerr << "catsuite: " << first << " exists"
              << (existing > 1 ? " (and " + std::to_string(existing - 1) + " more of the files)" : std::string())
              << "; nothing written (--force overwrites)\n";
    return false;
  }
  return true;
}

// Writes each file, syncs it, then the folders.
int writeAll(SuiteDisk& disk, const std::vector<std::string>& paths, const Bytes& bytes) {
  if (paths.size() == 1) {
    disk.write(paths.front(), bytes);
  } else {
    disk.writeMany(paths, bytes);
  }
  disk.syncFolders();
  return 0;
}

int openProject(const std::string& folder, const cat::suite::ProjectSettings& spec, const cat::suite::OpenOptions& opts) {
  // Every argument is checked before any file is written.
  const auto problems = cat::suite::openProblems(spec, opts);
  if (!problems.empty()) {
    for (const std::string& p : problems) std::cerr << "catsuite: " << p << "\n";
    std::cerr << "catsuite: nothing written\n";
    return 2;
  }
  SuiteDisk disk(folder);
  const auto files = cat::suite::projectFiles(spec, opts);
  std::vector<std::string> paths;
  for (const auto& f : files) {
    paths.push_back(disk.resolve(f.name));
    if (const std::string why = SuiteDisk::unwritable(paths.back()); !why.empty()) {
      std::cerr << "catsuite: " << f.name << ": cannot be written: " << why << "; nothing written\n";
      return 2;
    }
  }
  // A session works on the project file that the state file names, or INTRPROC when there is
  // none: each that exists is locked while the files are written.
  std::vector<std::string> projects{spec.project};
  if (opts.stateFile && spec.stateProject) projects.push_back(*spec.stateProject);
  for (const std::string& p : projects)
    if (!disk.lock(p)) {
      std::cerr << "catsuite: " << p << ": in use by another session; nothing written\n";
      return 2;
    }
  std::vector<std::string> done;
  for (size_t i = 0; i < files.size(); ++i) {
    if (std::find(done.begin(), done.end(), paths[i]) != done.end()) continue;  // one file under two names
    done.push_back(paths[i]);
    if (!files[i].keep) {
      disk.write(paths[i], files[i].bytes);
      std::cout << "wrote " << files[i].name << "\n";
    } else if (disk.isFile(paths[i])) {
      std::cout << "kept " << files[i].name << " as it was\n";
    } else {
      disk.create(paths[i]);
      std::cout << "created " << files[i].name << " (empty)\n";
    }
  }
  disk.syncFolders();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"catsuite: the suite's files for catmnt, and catalog reports and repair.\n"
               "Exit status: 0 success (check: no finding), 1 findings of check, 2 any error."};
  app.require_subcommand(1);
  app.set_version_flag("--version", "catsuite " CATMNT_VERSION "\nLicense: MIT (Expat)");
  std::string folder = ".";
  app.add_option("-C,--folder", folder, "working directory (default: the current one)");

  // open
  cat::suite::ProjectSettings spec;
  cat::suite::OpenOptions opts;
  bool noState = false, noProject = false, noAux = false;
  std::string stateProject, stateMaster, stateDir, stateAux, stateAux2;
  auto* open = app.add_subcommand(
      "open", "write INTRPROC, the project state file, the project file and the auxiliary file; takes the session lock");
  open->add_option("project", spec.project, "project file name (e.g. ROADS.DT)")->required();
  open->add_option("--master", spec.master, "MASTER directory file path (created empty when missing)");
  open->add_option("--dir", spec.dir, "working directory name (empty: none known)")->capture_default_str();
  open->add_option("--aux", spec.aux, "auxiliary file name (default: the project's name with .AX)");
  open->add_option("--aux2", spec.aux2, "second auxiliary file name");
  open->add_option("--carried", spec.carried, "the word kept with the MASTER path");
  open->add_option("--con-in", spec.conIn, "console input channel (above 6: read from the file named next on catmnt's command line)")
      ->capture_default_str();
  open->add_option("--master-count", spec.masterCount, "master map count");
  open->add_option("--map-count", spec.mapCount, "map count");
  open->add_option("--names-word", spec.names, "a word of the names list (repeatable)");
  open->add_option("--state-project", stateProject, "project file name in the state file, in place of the project's");
  open->add_option("--state-master", stateMaster, "MASTER path in the state file");
  open->add_option("--state-dir", stateDir, "directory name in the state file");
  open->add_option("--state-aux", stateAux, "auxiliary file name in the state file");
  open->add_option("--state-aux2", stateAux2, "second auxiliary file name in the state file");
  open->add_flag("--no-state", noState, "write no project state file");
  open->add_flag("--no-project", noProject, "create no project file");
  open->add_flag("--no-aux", noAux, "create no auxiliary file");

  // map
  std::string mapName;
  cat::suite::MapSettings map;
  auto* mapCmd = app.add_subcommand("map", "write a map file with the given header words");
  mapCmd->add_option("name", mapName, "file name (e.g. ROADS or ROADS.HD)")->required();
  auto word = [](int w) { return std::to_string(w); };
  mapCmd->add_option("--type", map.type, "map type (header word " + word(MAP_TYPE_WORD) + ")")->required();
  mapCmd->add_option("--rows", map.rows, "rows (word " + word(MAP_ROWS_WORD) + ")");
  mapCmd->add_option("--cols", map.cols, "columns (word " + word(MAP_COLS_WORD) + ")");
  mapCmd->add_option("--items", map.items, "items (word " + word(MAP_ITEMS_WORD) + ")");
  mapCmd->add_option("--subj", map.subj, "subjects or attributes (word " + word(MAP_SUBJ_WORD) + ")");
  mapCmd->add_option("--word185", map.word185, "word " + word(MAP_GRID_FLAGS_WORD) + " (BITS and STATUS of grid types)");
  mapCmd->add_option("--word191", map.word191, "word " + word(MAP_GRID_COLS_WORD) + " (COLS of grid types)");
  mapCmd->add_option("--records", map.records, word(MAP_RECORD_BYTES) + "-byte records in the file")->capture_default_str();
  bool force = false;
  mapCmd->add_flag("--force", force, "overwrite an existing file");

  // cmdline
  std::string restart = "T", line;
  auto* cmd = app.add_subcommand("cmdline", "write the command-line file CMDLINE");
  cmd->add_option("--restart", restart, "restart flag: T or F (or a blank)")->check(CLI::IsMember({"T", "F", "t", "f", " "}));
  cmd->add_option("line", line, "the typed-ahead line (at most 80 characters)");

  // dump
  std::string dumpFile;
  bool json = false, csv = false;
  auto* dump = app.add_subcommand("dump", "show a directory file (project or MASTER) as a table, JSON or CSV");
  dump->add_option("file", dumpFile, "directory file")->required();
  auto* jsonFlag = dump->add_flag("--json", json, "JSON");
  dump->add_flag("--csv", csv, "CSV")->excludes(jsonFlag);

  // check
  std::string checkFile;
  auto* checkCmd = app.add_subcommand("check", "report what in a catalog disagrees with the working directory");
  checkCmd->add_option("file", checkFile, "directory file")->required();

  // maps: many map files at once
  std::string mapsPrefix;
  int mapsCount = 0, mapsWidth = 7;
  bool mapsLower = false;
  cat::suite::MapSettings many{2, 0, 0, 5, 1};
  auto* mapsCmd = app.add_subcommand("maps", "write COUNT map files named PREFIX and a number (N0000000, N0000001, ...)");
  mapsCmd->add_option("prefix", mapsPrefix, "the names' first letters")->required();
  mapsCmd->add_option("count", mapsCount, "how many")->required()->check(CLI::Range(0, 1000000));
  mapsCmd->add_option("--width", mapsWidth, "digits of the number")->capture_default_str()->check(CLI::Range(1, 9));
  mapsCmd->add_flag("--lower", mapsLower, "store the files under lower-case names (as from a DOS disk)");
  mapsCmd->add_option("--type", many.type, "map type")->capture_default_str();
  mapsCmd->add_option("--items", many.items, "items")->capture_default_str();
  mapsCmd->add_option("--subj", many.subj, "subjects")->capture_default_str();
  mapsCmd->add_flag("--force", force, "overwrite existing files");

  // catalog: a directory file with many maps
  std::string catalogFile, catalogPrefix = "M";
  int catalogCount = 0;
  auto* catalogCmd = app.add_subcommand("catalog", "write a directory file holding COUNT maps named PREFIX and a number, as ADD enters them");
  catalogCmd->add_option("file", catalogFile, "directory file")->required();
  catalogCmd->add_option("count", catalogCount, "how many maps (at most " + std::to_string(DIR_MAX_MAPS) + ")")
      ->required()
      ->check(CLI::Range(0, DIR_MAX_MAPS));
  catalogCmd->add_option("--prefix", catalogPrefix, "the names' first letters (M00000, M00001, ...)")->capture_default_str();
  catalogCmd->add_flag("--force", force, "overwrite an existing file");

  // repair
  std::string repairFile;
  bool dryRun = false;
  auto* repairCmd = app.add_subcommand(
      "repair", "mend what an interrupted command or a power loss left in a directory file (a partial last "
                "record, a last entry index below 1 or beyond the file, all-zero entries among the maps, an entry "
                "repeated right after itself); takes the session lock");
  repairCmd->add_option("file", repairFile, "directory file")->required();
  repairCmd->add_flag("--dry-run", dryRun, "only show what would change");

  cat::archive::Commands archive(app);  // add, remove, scan

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version end with 0; every usage error with 2.
    return app.exit(e) == 0 ? 0 : 2;
  }

  try {
    if (const int code = archive.run(folder); code >= 0) return code;
    if (*open) {
      if (!stateProject.empty()) spec.stateProject = stateProject;
      if (!stateMaster.empty()) spec.stateMaster = stateMaster;
      if (!stateDir.empty()) spec.stateDir = stateDir;
      if (!stateAux.empty()) spec.stateAux = stateAux;
      if (!stateAux2.empty()) spec.stateAux2 = stateAux2;
      opts.stateFile = !noState;
      opts.projectFile = !noProject;
      opts.auxFile = !noAux;
      return openProject(folder, spec, opts);
    } else if (*mapCmd) {
      SuiteDisk disk(folder);
      std::vector<std::string> paths;
      if (!newFiles(disk, {mapName}, force, paths)) return 2;
      return writeAll(disk, paths, cat::suite::mapFile(map));
    } else if (*cmd) {
      if (line.size() > 80) {
        std::cerr << "catsuite: the line holds more than 80 characters\n";
        return 2;
      }
      SuiteDisk disk(folder);
      return writeAll(disk, {disk.resolve("CMDLINE")}, cat::suite::cmdlineFile(restart[0], line));
    } else if (*dump) {
      const std::string path = cat::resolveDosPath(folder, dumpFile);
      if (!std::filesystem::is_regular_file(path)) {
        std::cerr << "catsuite: " << dumpFile << ": no such file\n";
        return 2;
      }
      if (!std::ifstream(path, std::ios::binary)) {
        std::cerr << "catsuite: " << dumpFile << ": cannot be read\n";
        return 2;
      }
      const cat::suite::Bytes bytes = cat::suite::readFile(path);
      for (const std::string& w : cat::report::shapeWarnings(cat::report::readHeader(bytes)))
        std::cerr << "catsuite: warning: " << dumpFile << ": " << w << "; not a directory file as catmnt writes them\n";
      using cat::report::DumpForm;
      cat::report::writeDump(std::cout, bytes, dumpFile, json ? DumpForm::Json : csv ? DumpForm::Csv : DumpForm::Table);
    } else if (*checkCmd) {
      const auto report = cat::report::checkCatalog(folder, checkFile);
      for (const auto& f : report.findings) std::cout << f << "\n";
      // The summary does not begin with the file's name and a colon, as every finding does.
      const size_t n = report.findings.size();
      std::cout << "checked " << checkFile << ": " << report.maps << (report.maps == 1 ? " map, " : " maps, ") << n
                << (n == 1 ? " finding" : " findings") << "\n";
      return n == 0 ? 0 : 1;
    } else if (*mapsCmd) {
      std::vector<std::string> names;
      for (int i = 0; i < mapsCount; ++i) {
        std::string n = std::to_string(i);
        n = mapsPrefix + std::string(n.size() < static_cast<size_t>(mapsWidth) ? mapsWidth - n.size() : 0, '0') + n;
        if (mapsLower)
          for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.push_back(n);
      }
      SuiteDisk disk(folder);
      std::vector<std::string> paths;
      if (!newFiles(disk, names, force, paths)) return 2;
      return writeAll(disk, paths, cat::suite::mapFile(many));
    } else if (*catalogCmd) {
      std::vector<cat::suite::EntrySettings> e;
      for (int i = 0; i < catalogCount; ++i) {
        const std::string n = std::to_string(i);
        e.push_back({catalogPrefix + std::string(n.size() < 5 ? 5 - n.size() : 0, '0') + n,
                     cat::suite::MapSettings{static_cast<int16_t>(1 + i % 18), 0, 0, static_cast<int16_t>(i % 1000), 3}});
      }
      SuiteDisk disk(folder);
      std::vector<std::string> paths;
      if (!newFiles(disk, {catalogFile}, force, paths)) return 2;
      if (!disk.lock(catalogFile)) {  // a project file that a session works on is not written over
        std::cerr << "catsuite: " << catalogFile << ": in use by another session; nothing written\n";
        return 2;
      }
      return writeAll(disk, paths, cat::suite::directoryFile(e));
    } else if (*repairCmd) {
      return cat::repair::repair(folder, repairFile, dryRun, std::cout, std::cerr);
    }
  } catch (const std::exception& e) {
    std::cerr << "catsuite: " << e.what() << "\n";
    return 2;
  }
  return 0;
}
