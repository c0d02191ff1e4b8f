// The names that a folder's suite files give.
#include "suite_names.h"

#include <sstream>

#include "common.h"
#include "files/opnfil.h"
#include "guarded_host.h"
#include "platform/dosname.h"
#include "platform/stream_console.h"
#include "startup/rdintr.h"

namespace cat::suite {

namespace {

// The guarded host with a console of its own (what the readers report is kept for the finding)
// and, while INTRPROC is read, no other file to open: the state file is looked at first.
class Gate final : public Host {
 public:
  explicit Gate(Host& machine) : guarded_(machine, true), console_(none_, out_, out_) {}
  bool intrprocOnly = true;
  std::string intrproc;
  std::string messages() const { return out_.str(); }

  std::string resolve(const std::string& dosName) override { return guarded_.resolve(dosName); }
  bool isFile(const std::string& path) override { return (!intrprocOnly || path == intrproc) && guarded_.isFile(path); }
  std::unique_ptr<HostFile> open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                 HostErr& err) override {
    if (intrprocOnly && path != intrproc) {
      err = HostErr::NotFound;
      return nullptr;
    }
    return guarded_.open(path, mode, create, exclusive, err);
  }
  HostErr remove(const std::string&) override { return HostErr::Access; }
  bool syncFolder(const std::string&) override { return true; }
  std::unique_ptr<HostLock> lock(const std::string& path, HostErr& err) override { return guarded_.lock(path, err); }
  ConsoleIo& console() override { return console_; }
  const std::vector<std::string>& args() const override { return args_; }
  uint32_t uniqueSeed() const override { return 1; }

 private:
  GuardedHost guarded_;
  std::istringstream none_;
  std::ostringstream out_;
  StreamConsole console_;
  std::vector<std::string> args_;
};

// The file name that catmnt opens for a name of word text (25 words, as OPNFIL takes them), or ""
// when it would refuse it.
std::string fileName(CWords words) {
  std::array<Word, 25> n{};
  copyWords(n, words, static_cast<int32_t>(std::min<size_t>(words.size(), 25)));
  const std::string f = MKFNAM(n);
  return static_cast<uint8_t>(f[0]) < '0' ? std::string() : tool::trimRight(f);
}

// The line of the error report that says what went wrong.
std::string reportLine(const std::string& messages) {
  const size_t at = messages.find("run-time error");
  if (at == std::string::npos) return "its reader ended";
  const size_t end = messages.find_first_of("\r\n", at);
  return messages.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

std::string SuiteNames::ownRole(const std::string& hostPath) const {
  const size_t cut = hostPath.find_last_of('/');
  const bool here = cut + 1 == folder.size() && hostPath.compare(0, folder.size(), folder) == 0;
  const std::string_view base = std::string_view(hostPath).substr(cut == std::string::npos ? 0 : cut + 1);
  for (const Own& o : own) {
    if (!o.path.empty() ? hostPath == o.path
                        : here && (sameIgnoringCase(base, o.name) || sameIgnoringCase(base, o.cut)))
      return o.role;
  }
  return "";
}

std::string SuiteNames::catalogRole(const std::string& hostPath) const {
  if (!projectPath.empty() && hostPath == projectPath) return "project";
  if (!masterPath.empty() && hostPath == masterPath) return "master";
  return "";
}

SuiteNames readSuiteNames(Host& machine, const std::string& folder) {
  SuiteNames n;
  n.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  Gate gate(machine);
  // A name of the folder: its host path where it is there as named, or (for a path) wherever it
  // leads; else "", and it is told by its name.
  auto place = [&](const std::string& name) {
    if (name.find_first_of("\\/") != std::string::npos) return gate.resolve(name);
    const std::string exact = n.folder + name;
    return probePath(exact).kind != FileKind::Missing ? exact : std::string();
  };
  auto own = [&](const std::string& name, const std::string& role) {
    if (!name.empty()) n.own.emplace_back(place(name), name, role + " " + name);
  };
  own("INTRPROC", "the suite's inter-process file");
  own("CMDLINE", "the suite's command-line file");
  gate.intrproc = n.own[0].path.empty() ? gate.resolve("INTRPROC") : n.own[0].path;
  const FileFacts facts = probePath(gate.intrproc);
  if (facts.kind == FileKind::Missing && facts.reason.empty()) return n;
  if (!facts.readable()) {
    n.problem = "INTRPROC: " + tool::unreadable(facts) + "; not read";
    return n;
  }
  Console con(gate.console());
  IoSystem io(gate, con);
  Run run(io);
  auto named = [&](CWords words, std::string& name, std::string* path) {
    name = fileName(words);
    if (!name.empty() && path != nullptr) *path = gate.resolve(name);
  };
  try {
    RDINTR(run);  // INTRPROC alone: the state file is looked at before it is read
    const std::string state = fileName(cat::stateFileName(run.paths.project));
    if (!state.empty()) {
      n.state = state;
      const std::string statePath = gate.resolve(state);
      n.own.emplace_back(statePath, state, "the project's state file " + state);
      const FileFacts s = probePath(statePath);
      if (!(s.kind == FileKind::Missing && s.reason.empty())) {
        if (!s.readable()) {
          n.problem = tool::baseName(statePath) + ": " + tool::unreadable(s) + "; not read";
        } else {
          gate.intrprocOnly = false;
          RDSTAT(run, cat::stateFileName(run.paths.project));
        }
      }
    }
    n.intrproc = true;
  } catch (const ProgramExit&) {
    n.problem = "INTRPROC: cannot be read as the suite's inter-process and state files (" + reportLine(gate.messages()) + ")";
  }
  io.programEnd(0);
  if (!n.intrproc) return n;
  named(run.paths.project, n.project, &n.projectPath);
  named(run.paths.master, n.master, &n.masterPath);
  std::string aux, aux2;
  named(run.table.auxNames, aux, nullptr);
  named(run.table.aux2(), aux2, nullptr);
  own(aux, "the project's auxiliary file");
  own(aux2, "the project's second auxiliary file");
  return n;
}

}  // namespace cat::suite
