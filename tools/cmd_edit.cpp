// catsuite add and remove: the command lines of catalog_edit.h.
#include "catalog_edit.h"
#include "commands.h"

namespace cat::tool {

namespace {

// Turns the command lines of add and remove into one edit::Request and hands it to the catalog
// edits. One class serves both: the flag given at construction picks the options that define
// registers and the function that run calls. CLI11 stores the parsed values straight into the
// request, so define must come before the parse and run after it.
class Edit final : public Command {
 public:
  explicit Edit(bool add) : add_(add) {}
  void define(CLI::App& a) override {
    a.add_option("project", r_.project, "project file (e.g. PROJ.DT)")->required();
    if (add_) {
      a.add_option("names", r_.names, "map names, as typed at the menu (upper-cased, at most 12 characters)");
      a.add_flag("--all", r_.every, "add, in sorted order, every map file of the folder that the catalog does not reach");
      a.add_flag("--dry-run", r_.dryRun, "only show what would be added (the same steps on a copy in memory)");
    } else {
      a.add_option("names", r_.names, "map names, as typed at the menu (the first 8 characters are compared)");
      // Sets the same field as --all does for add; what it means depends on which function
      // receives the request.
      a.add_flag("--missing", r_.every, "remove every entry whose map file exists under neither name (by index)");
      // Index 1 is refused while parsing, since the first map has index 2.
      a.add_option("--entry", r_.entries, "remove the entry of this index (repeatable), whatever its name")->check(CLI::Range(2, 32767));
      a.add_flag("--dry-run", r_.dryRun, "only show what would be removed (the same steps on a copy in memory)");
    }
    a.add_flag("--force", r_.force, "take the project file as a catalog although it does not read as one");
  }
  int run(const Context& c) override {
    return add_ ? edit::addMaps(c.folder, r_, c.out, c.err) : edit::removeMaps(c.folder, r_, c.out, c.err);
  }

 private:
  bool add_;
  edit::Request r_;
};

}  // namespace

std::unique_ptr<Command> makeAdd() { return std::make_unique<Edit>(true); }
std::unique_ptr<Command> makeRemove() { return std::make_unique<Edit>(false); }

}  // namespace cat::tool
