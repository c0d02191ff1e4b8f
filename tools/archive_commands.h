// The subcommands that take stock of an archive of projects and bring catalogs in line with their
// map files: add, remove and scan, each registered on the command line and run from here.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace cat::archive {

class Commands {
 public:
  explicit Commands(CLI::App& app);
  // Runs the subcommand given when it is one of these, in the folder: its exit status; else -1.
  int run(const std::string& folder);

 private:
  CLI::App* add_ = nullptr;
  CLI::App* remove_ = nullptr;
  CLI::App* scan_ = nullptr;
  std::vector<std::string> roots_;
  bool json_ = false, csv_ = false;
  unsigned jobs_ = 0;
  std::string project_;
  std::vector<std::string> names_;
  bool every_ = false, missing_ = false, dryRun_ = false;
};

}  // namespace cat::archive
