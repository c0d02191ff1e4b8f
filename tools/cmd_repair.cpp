// catsuite repair: the command line of catalog_repair.h.
#include "catalog_repair.h"
#include "commands.h"

namespace cat::tool {

namespace {

// Passes the file name and the two flags of the repair command line to repair::repair, which does
// all the work and the reporting.
class Repair final : public Command {
 public:
  void define(CLI::App& a) override {
    a.add_option("file", file_, "directory file")->required();
    a.add_flag("--dry-run", dryRun_, "only show what would change");
    a.add_flag("--force", force_, "repair the file as a catalog although it does not read as one (a damaged copy that the "
                                  "suite's files do not name)");
  }
  // The exit status is the one that repair returns; an exception from it is caught in main and
  // ends with status 2.
  int run(const Context& c) override { return repair::repair(c.folder, file_, dryRun_, force_, c.out, c.err); }

 private:
  std::string file_;
  bool dryRun_ = false, force_ = false;
};

}  // namespace

std::unique_ptr<Command> makeRepair() { return std::make_unique<Repair>(); }

}  // namespace cat::tool
