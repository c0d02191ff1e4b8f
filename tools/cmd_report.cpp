// The subcommands that read a catalog and write nothing: dump (its entries) and check (what
// disagrees with the working directory). Both read only a file that is a catalog (or, with
// --force, any regular file) and never wait for a session's lock.
#include <sstream>

#include "catalog_dump.h"
#include "catalog_kind.h"
#include "catalog_report.h"
#include "commands.h"
#include "common.h"
#include "folder_snapshot.h"
#include "platform/stream_console.h"
#include "platform/system_host.h"
#include "suite_names.h"
#include "text_out.h"

namespace cat::tool {

namespace {

// A catalog of the folder read for a report: false after the line that says why not.
bool readFor(const Context& c, const std::string& file, bool force, suite::SuiteNames& names, report::CatalogBytes& cb) {
  std::istringstream none;
  std::ostringstream sink;
  StreamConsole console(none, sink, sink);
  SystemHost host(c.folder, {}, console);
  names = suite::readSuiteNames(host, c.folder);
  const report::CatalogFile f = report::identify(host, names, file, force);
  if (!f.catalog()) {
    c.err << report::refusal(file, f, false);
    return false;
  }
  cb = {file, f.path, {}, 0, f.named != "master"};
  FileFacts facts;
  if (!readCatalog(f.path, cb.bytes, cb.length, facts)) {
    c.err << refusal(file, unreadable(facts), "nothing read");
    return false;
  }
  return true;
}

class Dump final : public Command {
 public:
  void define(CLI::App& a) override {
    a.add_option("file", file_, "directory file")->required();
    auto* json = a.add_flag("--json", json_, "JSON");
    a.add_flag("--csv", csv_, "CSV")->excludes(json);
    a.add_flag("--force", force_, "read the file as a catalog although it does not read as one");
  }
  int run(const Context& c) override {
    suite::SuiteNames names;
    report::CatalogBytes cb;
    if (!readFor(c, file_, force_, names, cb)) return 2;
    for (const std::string& w : report::shapeWarnings(report::readHeader(cb.bytes, cb.length)))
      c.err << "catsuite: " << (cb.length == 0 ? "note: " : "warning: ") << txt::shown(file_) << ": " << w
            << (cb.length == 0 ? "" : "; not a directory file as catmnt writes them") << "\n";
    using report::DumpForm;
    report::writeDump(c.out, cb.bytes, cb.length, file_, json_ ? DumpForm::Json : csv_ ? DumpForm::Csv : DumpForm::Table);
    return 0;
  }

 private:
  std::string file_;
  bool json_ = false, csv_ = false, force_ = false;
};

class Check final : public Command {
 public:
  void define(CLI::App& a) override {
    a.add_option("file", file_, "directory file")->required();
    a.add_flag("--force", force_, "check the file as a catalog although it does not read as one");
  }
  int run(const Context& c) override {
    suite::SuiteNames names;
    report::CatalogBytes cb;
    if (!readFor(c, file_, force_, names, cb)) return 2;
    report::FolderSnapshot snapshot(c.folder);
    names::Typist typist;
    const report::CheckReport r = report::checkCatalog(snapshot, names, typist, cb);
    for (const report::Finding& f : r.findings) c.out << f.text << "\n";
    // The summary does not begin with the file's name and a colon, as every finding does.
    const size_t n = r.counted();
    c.out << "checked " << txt::shown(file_) << ": " << r.maps << (r.maps == 1 ? " map" : " maps")
          << (r.catmntMaps != r.maps && !r.isNew ? " (catmnt shows " + std::to_string(r.catmntMaps) + ")" : "") << ", " << n
          << (n == 1 ? " finding" : " findings") << "\n";
    return n == 0 ? 0 : 1;
  }

 private:
  std::string file_;
  bool force_ = false;
};

}  // namespace

std::unique_ptr<Command> makeDump() { return std::make_unique<Dump>(); }
std::unique_ptr<Command> makeCheck() { return std::make_unique<Check>(); }

}  // namespace cat::tool
