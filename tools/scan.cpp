// Scanning trees of project folders.
#include "scan.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "catalog_report.h"
#include "files/opnfil.h"
#include "folder_snapshot.h"
#include "files/format.h"
#include "guarded_host.h"
#include "platform/stream_console.h"
#include "platform/dosname.h"
#include "platform/folder_os.h"
#include "platform/system_host.h"
#include "startup/rdintr.h"

namespace cat::scan {

namespace fs = std::filesystem;

namespace {

// The host of a scan: every file opened for reading only, nothing created or removed.
class ReadOnlyHost final : public GuardedHost {
 public:
  explicit ReadOnlyHost(Host& inner) : GuardedHost(inner) {}
  std::unique_ptr<HostFile> open(const std::string& path, OpenMode, bool, bool, HostErr& err) override {
    return inner_.open(path, OpenMode::ReadOnly, false, false, err);
  }
};

struct Folder {
  std::string path;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, PathKind>> names;  // every name of the folder with what it is
};

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string baseName(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The first 32 bytes of a directory file: all zero but L, from 1 to 32,767.
bool readsAsDirectoryHeader(const report::FileStart& s) {
  if (s.got < DIR_ENTRY_BYTES) return false;
  for (int i = 0; i < HEADER_LAST_OFF; ++i)
    if (s.head[static_cast<size_t>(i)] != 0) return false;
  return dir_header_last(s.head.data()) >= 1;
}

// The file name that a name of word text opens in the folder, "" when it is not acceptable.
std::string fileName(CWords words) {
  std::array<Word, 25> n{};
  copyWords(n, words, static_cast<int32_t>(std::min<size_t>(words.size(), 25)));
  const std::string f = MKFNAM(n);
  return static_cast<uint8_t>(f[0]) < '0' ? std::string() : trimRight(f);
}

void walk(const std::vector<std::string>& roots, std::vector<Folder>& folders, std::vector<std::string>& errors,
          const Progress& progress) {
  std::set<std::string> seen;  // folders by their canonical path: no link loop is followed twice
  for (const std::string& root : roots) {
    std::vector<std::string> stack{root};
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
      errors.push_back(root + ": not a folder");
      continue;
    }
    while (!stack.empty()) {
      const std::string p = stack.back();
      stack.pop_back();
      const std::string canon = fs::canonical(p, ec).string();
      if (ec) {
        errors.push_back(p + ": cannot be read (" + ec.message() + "); skipped");
        continue;
      }
      if (!seen.insert(canon).second) continue;
      Folder f{p, {}, {}};
      std::vector<std::string> below;
      // The folder's names with what the listing says each is; for a link (or a name the
      // listing cannot tell), what the path leads to.
      std::vector<std::pair<std::string, PathKind>> names;
      if (!machineFolders().listNames(p, names)) {
        errors.push_back(p + ": cannot be read; skipped");
        continue;
      }
      const std::string prefix = p.empty() || p.back() == '/' ? p : p + "/";
      for (auto& [name, kind] : names) {
        bool dir = kind == PathKind::Other, file = kind == PathKind::File;
        if (kind == PathKind::Unknown) {
          std::error_code se;
          const fs::file_status st = fs::status(prefix + name, se);
          dir = fs::is_directory(st);
          file = fs::is_regular_file(st);
        }
        if (dir) {
          below.push_back(prefix + name);
        } else if (file) {
          f.files.push_back(name);
        }
        f.names.emplace_back(std::move(name), dir ? PathKind::Other : file ? PathKind::File : PathKind::Unknown);
      }
      std::sort(f.files.begin(), f.files.end());
      std::sort(below.rbegin(), below.rend());
      for (auto& b : below) stack.push_back(std::move(b));
      folders.push_back(std::move(f));
      if (progress.show) progress.show(folders.size(), 0, p);
    }
  }
}

// Everything of one folder.
void scanFolder(const Folder& folder, std::vector<Project>& out, std::vector<std::string>& errors) {
  std::istringstream noInput;
  std::ostringstream sink;
  StreamConsole console(noInput, sink, sink);
  SystemHost system(folder.path, {}, console);
  ReadOnlyHost host(system);

  std::string named, master;
  bool hasIntrproc = false;
  for (const std::string& f : folder.files)
    if (sameIgnoringCase(f, "INTRPROC")) hasIntrproc = true;
  if (hasIntrproc) {
    // The program's own readers: the state file's names override INTRPROC's, as at start-up.
    Console con(host.console());
    IoSystem io(host, con);
    Run run(io);
    bool read = true;
    try {
      RDINTR(run);
    } catch (const ProgramExit&) {
      read = false;
    }
    io.programEnd(0);
    if (!read) {
      Project p;
      p.folder = folder.path;
      p.file = "INTRPROC";
      p.role = "project";
      p.exists = false;
      p.findings.push_back({"suite-files", "INTRPROC: cannot be read as the suite's inter-process and state files"});
      out.push_back(p);
    } else {
      named = fileName(run.paths.project);
      master = fileName(run.paths.master);
    }
  }
  std::string namedPath = named.empty() ? std::string() : host.resolve(named);
  std::string masterPath = master.empty() ? std::string() : host.resolve(master);
  const bool masterOpens = !masterPath.empty() && host.isFile(masterPath) && std::ifstream(masterPath, std::ios::binary);

  // The folder read once: each file's start, for the headers looked at here and by check.
  report::FolderSnapshot snapshot(folder.path, folder.names);
  std::vector<std::string> candidates;
  if (!named.empty() && host.isFile(namedPath)) candidates.push_back(baseName(namedPath));
  const std::string prefix = folder.path.empty() || folder.path.back() == '/' ? folder.path : folder.path + "/";
  const std::string namedBase = namedPath.empty() ? std::string() : baseName(namedPath);
  for (const std::string& f : folder.files) {
    if (!namedBase.empty() && namedBase == f) continue;
    const report::FileStart* start = snapshot.start(f);
    const report::FileStart s = start != nullptr ? *start : report::readStart(prefix + f);
    if (readsAsDirectoryHeader(s)) candidates.push_back(f);
    if (!s.readable) errors.push_back(prefix + f + ": cannot be read");
  }
  if (!named.empty() && !host.isFile(namedPath)) {
    Project p;
    p.folder = folder.path;
    p.file = named;
    p.role = "project";
    p.exists = false;
    p.master = master;
    p.masterOpens = masterOpens;
    p.findings.push_back({"project-missing", named + ": named by the suite's files but not in the folder"});
    out.push_back(p);
  }
  for (const std::string& f : candidates) {
    const std::string path = (fs::path(folder.path) / f).string();
    Project p;
    p.folder = folder.path;
    p.file = f;
    const bool isMaster = !masterPath.empty() && host.isFile(masterPath) && baseName(masterPath) == f &&
                          fs::path(masterPath).parent_path() == fs::path(folder.path);
    if (isMaster) p.role = "master";
    if (!namedPath.empty() && baseName(namedPath) == f) p.role = "project";
    if (p.role == "project") {
      p.master = master;
      p.masterOpens = masterOpens;
    }
    {
      const report::FileStart* start = snapshot.start(f);
      const report::FileStart s = start != nullptr ? *start : report::readStart(path);
      if (s.got >= DIR_ENTRY_BYTES) {
        const int last = dir_header_last(s.head.data());
        p.maps = last >= 1 ? last - 1 : 0;
      }
    }
    HostErr e = HostErr::None;
    auto held = system.lock(path, e);  // released at once
    p.inUse = !held && e == HostErr::Busy;
    held.reset();
    try {
      for (std::string& t : report::checkCatalog(snapshot, f).findings) {
        Finding x{kindOf(t), std::move(t)};
        // The MASTER directory lists the suite's maps, not this folder's: only its own shape counts.
        if (p.role == "master" && (x.kind == "uncatalogued-map" || x.kind == "missing-map" ||
                                   x.kind == "header-mismatch" || x.kind == "shared-map-file" ||
                                   x.kind == "short-map-header"))
          continue;
        p.findings.push_back(std::move(x));
      }
    } catch (const std::exception& ex) {
      errors.push_back(path + ": " + ex.what());
      continue;
    }
    for (const Finding& x : p.findings)
      if (x.kind == "length" || x.kind == "no-header" || x.kind == "last-index") p.damaged = true;
    out.push_back(std::move(p));
  }
}

std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string kindsText(const Project& p) {
  std::string s;
  for (const auto& [k, n] : p.kinds()) s += (s.empty() ? "" : ", ") + std::to_string(n) + " " + k;
  return s.empty() ? "none" : s;
}

std::string masterText(const Project& p) {
  if (p.master.empty()) return "-";
  return p.master + (p.masterOpens ? "" : " (does not open)");
}

}  // namespace

std::map<std::string, int> Project::kinds() const {
  std::map<std::string, int> k;
  for (const Finding& f : findings) ++k[f.kind];
  return k;
}

std::string kindOf(const std::string& f) {
  static const std::vector<std::pair<std::string, const char*>> kTable = {
      {"is not a multiple of " + std::to_string(DIR_RECORD_BYTES), "length"},
      {"holds no header record", "no-header"},
      {"header last entry index", "last-index"},
      {"left by an interrupted command", "residue"},
      {"has an empty name", "empty-name"},
      {"name repeats entry", "repeated-name"},
      {"map file not found", "missing-map"},
      {"leads to the same map file", "shared-map-file"},
      {"map file has no complete header", "short-map-header"},
      {"map header gives", "header-mismatch"},
      {"the catalog does not list it", "uncatalogued-map"},
  };
  for (const auto& [text, kind] : kTable)
    if (f.find(text) != std::string::npos) return kind;
  return "other";
}

Report scan(const std::vector<std::string>& roots, unsigned jobs, const Progress& progress) {
  Report r;
  std::vector<Folder> folders;
  walk(roots, folders, r.errors, progress);
  r.folders = folders.size();
  std::vector<std::vector<Project>> found(folders.size());
  std::vector<std::vector<std::string>> errors(folders.size());
  std::atomic<size_t> next{0}, projects{0}, done{0};
  std::mutex shown;
  auto work = [&]() {
    for (size_t i; (i = next.fetch_add(1)) < folders.size();) {
      scanFolder(folders[i], found[i], errors[i]);
      projects += found[i].size();
      ++done;
      if (progress.show) {
        std::lock_guard<std::mutex> g(shown);
        progress.show(folders.size(), projects.load(), folders[i].path);
      }
    }
  };
  jobs = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(std::max<size_t>(folders.size(), 1))));
  if (jobs == 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    for (unsigned j = 0; j < jobs; ++j) pool.emplace_back(work);
    for (auto& t : pool) t.join();
  }
  for (size_t i = 0; i < folders.size(); ++i) {
    for (auto& p : found[i]) r.projects.push_back(std::move(p));
    for (auto& e : errors[i]) r.errors.push_back(std::move(e));
  }
  std::sort(r.projects.begin(), r.projects.end(), [](const Project& a, const Project& b) {
    return a.folder != b.folder ? a.folder < b.folder : a.file < b.file;
  });
  std::sort(r.errors.begin(), r.errors.end());
  return r;
}

std::string toTable(const Report& r) {
  std::vector<std::array<std::string, 7>> rows;
  rows.push_back({"FOLDER", "FILE", "ROLE", "MAPS", "IN USE", "MASTER", "FINDINGS"});
  for (const Project& p : r.projects)
    rows.push_back({p.folder, p.file, p.role, p.exists ? std::to_string(p.maps) : "-",
                    p.inUse ? "yes" : "no", p.role == "project" ? masterText(p) : "", kindsText(p)});
  std::array<size_t, 7> w{};
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) w[i] = std::max(w[i], row[i].size());
  std::ostringstream o;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      const bool right = i == 3;
      const std::string pad(w[i] - row[i].size(), ' ');
      line += (i ? "  " : "") + (right ? pad + row[i] : row[i] + (i + 1 < row.size() ? pad : ""));
    }
    o << line << "\n";
  }
  for (const std::string& e : r.errors) o << "error: " << e << "\n";
  o << summary(r) << "\n";
  return o.str();
}

std::string summary(const Report& r) {
  size_t whole = 0, damaged = 0, withFindings = 0, inUse = 0, findings = 0;
  for (const Project& p : r.projects) {
    whole += p.findings.empty();
    damaged += p.damaged;
    withFindings += !p.findings.empty();
    inUse += p.inUse;
    findings += p.findings.size();
  }
  std::ostringstream o;
  o << r.projects.size() << " catalogs in " << r.folders << " folders: " << whole << " whole, " << damaged
    << " damaged, " << withFindings << " with findings, " << inUse << " in use; " << findings << " findings, "
    << r.errors.size() << " errors";
  return o.str();
}

std::string toJson(const Report& r) {
  nlohmann::json projects = nlohmann::json::array();
  for (const Project& p : r.projects) {
    nlohmann::json findings = nlohmann::json::array(), kinds = nlohmann::json::object();
    for (const Finding& f : p.findings) findings.push_back({{"kind", f.kind}, {"text", f.text}});
    for (const auto& [k, n] : p.kinds()) kinds[k] = n;
    projects.push_back({{"folder", p.folder}, {"file", p.file}, {"role", p.role},
                        {"exists", p.exists}, {"maps", p.maps}, {"damaged", p.damaged}, {"inUse", p.inUse},
                        {"master", p.master}, {"masterOpens", p.masterOpens}, {"kinds", kinds},
                        {"findings", findings}});
  }
  nlohmann::json j{{"projects", projects}, {"errors", r.errors}, {"folders", r.folders}, {"summary", summary(r)},
                   {"status", exitStatus(r)}};
  return j.dump(2) + "\n";
}

std::string toCsv(const Report& r) {
  std::ostringstream o;
  o << "folder,file,role,exists,maps,damaged,in_use,master,master_opens,kinds,finding_kind,finding\n";
  for (const Project& p : r.projects) {
    const std::string head = csvField(p.folder) + "," + csvField(p.file) + "," + (p.role) +
                             "," + (p.exists ? "yes" : "no") + "," + std::to_string(p.maps) + "," +
                             (p.damaged ? "yes" : "no") + "," + (p.inUse ? "yes" : "no") + "," + csvField(p.master) +
                             "," + (p.master.empty() ? "" : p.masterOpens ? "yes" : "no") + "," +
                             csvField(p.findings.empty() ? "" : kindsText(p));
    if (p.findings.empty()) o << head << ",,\n";
    for (const Finding& f : p.findings) o << head << "," << f.kind << "," << csvField(f.text) << "\n";
  }
  for (const std::string& e : r.errors) o << csvField(e) << ",,,,,,,,,,error," << csvField(e) << "\n";
  return o.str();
}

int exitStatus(const Report& r) {
  if (!r.errors.empty()) return 2;
  for (const Project& p : r.projects)
    if (!p.findings.empty()) return 1;
  return 0;
}

}  // namespace cat::scan
