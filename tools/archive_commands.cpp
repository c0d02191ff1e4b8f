// Command-line side of add, remove and scan.
#include "archive_commands.h"

#include <iostream>

#include "catalog_edit.h"

namespace cat::archive {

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
}

int Commands::run(const std::string& folder) {
  if (*add_ || *remove_) {
    edit::Request r;
    r.project = project_;
    r.names = names_;
    r.every = *add_ ? every_ : missing_;
    r.dryRun = dryRun_;
    return *add_ ? edit::addMaps(folder, r, std::cout, std::cerr) : edit::removeMaps(folder, r, std::cout, std::cerr);
  }
  return -1;
}

}  // namespace cat::archive
