// catsuite scan: the command line of scan.h, and its progress at a terminal.
#include <chrono>
#include <iostream>
#include <thread>

#include "commands.h"
#include "platform/terminal.h"
#include "scan.h"
#include "text_out.h"

namespace cat::tool {

namespace {

// Progress on standard error, at a terminal only, at most ten times a second.
class ProgressLine {
 public:
  // The terminal check is made once, here. When it fails, hook() hands out a Progress without a
  // callback and the destructor writes nothing. The stream is held by reference and must outlive
  // this object.
  explicit ProgressLine(std::ostream& err) : err_(err), on_(stderrIsTerminal()) {}
  // Wipes the line only if one was drawn, so whatever is printed next starts on an empty line.
  ~ProgressLine() {
    if (on_ && shown_) err_ << "\r\033[K" << std::flush;
  }
  // The callback captures this object, so it must not be called once the object is gone; run()
  // keeps both in one block around the scan.
  scan::Progress hook() {
    scan::Progress p;
    if (!on_) return p;
    p.show = [this](size_t folders, size_t projects, const std::string& current) {
      const auto now = std::chrono::steady_clock::now();
      // The first call passes because nothing is shown yet. With calls at 0, 40 and 120 ms, the
      // second is dropped and the third drawn.
      if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
      last_ = now;
      shown_ = true;
      const std::string path = txt::shown(txt::hostPath(current));
      // A path of 80 bytes loses its first 33: the 47 left and the three dots make 50.
      const std::string at = path.size() > 50 ? "..." + path.substr(path.size() - 47) : path;
      err_ << "\r\033[K" << folders << " folders, " << projects << " projects: " << at << std::flush;
    };
    return p;
  }

 private:
  std::ostream& err_;
  bool on_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

class Scan final : public Command {
 public:
  void define(CLI::App& a) override {
    // hardware_concurrency() may return 0 when the number is unknown, which the range check below
    // would refuse. The value is set before the option is added, because capture_default_str()
    // records it for the help.
    jobs_ = std::max(1u, std::thread::hardware_concurrency());
    a.add_option("folders", roots_, "the trees to walk")->required();
    auto* json = a.add_flag("--json", json_, "JSON, with every finding");
    a.add_flag("--csv", csv_, "CSV, one row a finding (or a catalog without findings)")->excludes(json);
    a.add_option("--jobs", jobs_, "folders read at once (default: the number of cores)")
        ->capture_default_str()
        ->check(CLI::Range(1u, 1024u));
    a.add_flag("--follow-links", follow_, "follow links to folders (never into a pseudo file system)");
  }
  int run(const Context& c) override {
    scan::Report r;
    {
      // The block ends before the report is written, so the destructor has erased the progress
      // line by then.
      ProgressLine line(c.err);
      scan::Options o;
      o.jobs = jobs_;
      o.followLinks = follow_;
      o.progress = line.hook();
      r = scan::scan(roots_, o);
    }
    c.out << (json_ ? scan::toJson(r) : csv_ ? scan::toCsv(r) : scan::toTable(r));
    return scan::exitStatus(r);
  }

 private:
  std::vector<std::string> roots_;
  bool json_ = false, csv_ = false, follow_ = false;
  unsigned jobs_ = 1;
};

}  // namespace

std::unique_ptr<Command> makeScan() { return std::make_unique<Scan>(); }

}  // namespace cat::tool
