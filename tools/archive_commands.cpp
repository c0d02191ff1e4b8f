// Command-line side of add, remove and scan.
#include "archive_commands.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "catalog_edit.h"
#include "platform/terminal.h"
#include "scan.h"

namespace cat::archive {

// Registers add, remove and scan with the parser and, once the command line is parsed, hands the
// chosen one to the edit or scan code. The options are bound to members of this object, so it must
// stay where it is until parsing is over, and run must come after that. The add and remove
// subcommands share the project, names and dry-run members, from which run fills one Request for
// either.
Commands::Commands(CLI::App& app) {
  add_ = app.add_subcommand("add", "add maps to a project file as the menu's ADD does (2 NAME), under the session lock");
  add_->add_option("project", project_, "project file (e.g. PROJ.DT)")->required();
  add_->add_option("names", names_, "map names, as typed at the menu (upper-cased, at most 12 characters)");
  add_->add_flag("--all", every_, "add, in sorted order, every map file of the folder that the catalog does not reach");
  add_->add_flag("--dry-run", dryRun_, "only show what would be added (the same steps on a copy in memory)");

  remove_ = app.add_subcommand("remove", "remove maps from a project file as the menu's DELETE does (5 NAME), under the session lock");
  remove_->add_option("project", project_, "project file (e.g. PROJ.DT)")->required();
  remove_->add_option("names", names_, "map names, as typed at the menu (the first 8 characters are compared)");
  remove_->add_flag("--missing", missing_, "remove every entry whose map file exists under neither name (by index)");
  remove_->add_flag("--dry-run", dryRun_, "only show what would be removed (the same steps on a copy in memory)");

  // hardware_concurrency may give 0 when the number is unknown, hence at least 1. Set before
  // --jobs is added, as capture_default_str takes the value held at that moment.
  jobs_ = std::max(1u, std::thread::hardware_concurrency());
  scan_ = app.add_subcommand("scan", "take stock of trees of project folders: every project and catalog, its maps, "
                                     "whether a session holds it, its MASTER file and the check's findings; reads only");
  scan_->add_option("folders", roots_, "the trees to walk")->required();
  auto* json = scan_->add_flag("--json", json_, "JSON, with every finding");
  scan_->add_flag("--csv", csv_, "CSV, one row a finding (or a project without findings)")->excludes(json);
  scan_->add_option("--jobs", jobs_, "folders read at once (default: the number of cores)")
      ->capture_default_str()
      ->check(CLI::Range(1u, 1024u));
}

namespace {

// Progress on standard error, at a terminal only, at most ten times a second.
class ProgressLine {
 public:
  ProgressLine() : on_(stderrIsTerminal()) {}
  // Erases the line only if one was drawn.
  ~ProgressLine() {
    if (on_ && shown_) std::cerr << "\r\033[K" << std::flush;
  }
  // Away from a terminal the Progress goes back with no show function set. Otherwise the function
  // captures this object, which must outlive the scan.
  scan::Progress hook() {
    scan::Progress p;
    if (!on_) return p;
    p.show = [this](size_t folders, size_t projects, const std::string& current) {
      const auto now = std::chrono::steady_clock::now();
      // The first call draws at once; later ones within 100 ms of the last drawing are dropped,
      // not put off.
      if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
      last_ = now;
      shown_ = true;
      // Keeps the end of a long path: of 60 characters the last 47 stay, which with the dots makes
      // 50.
      std::string at = current.size() > 50 ? "..." + current.substr(current.size() - 47) : current;
      std::cerr << "\r\033[K" << folders << " folders, " << projects << " projects: " << at << std::flush;
    };
    return p;
  }

 private:
  bool on_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

int Commands::run(const std::string& folder) {
  // A CLI::App converts to true when its subcommand was given.
  if (*scan_) {
    scan::Report r;
    {
      // Its scope ends before the report is printed, so the progress line is gone from the
      // terminal by then.
      ProgressLine line;
      r = scan::scan(roots_, jobs_, line.hook());
    }
    std::cout << (json_ ? scan::toJson(r) : csv_ ? scan::toCsv(r) : scan::toTable(r));
    return scan::exitStatus(r);
  }
  if (*add_ || *remove_) {
    edit::Request r;
    r.project = project_;
    r.names = names_;
    // One field carries --all for add and --missing for remove.
    r.every = *add_ ? every_ : missing_;
    r.dryRun = dryRun_;
    return *add_ ? edit::addMaps(folder, r, std::cout, std::cerr) : edit::removeMaps(folder, r, std::cout, std::cerr);
  }
  return -1;
}

}  // namespace cat::archive
