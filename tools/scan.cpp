// Scanning trees of project folders.
#include "scan.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "catalog_kind.h"
#include "catalog_report.h"
#include "common.h"
#include "folder_snapshot.h"
#include "platform/folder_os.h"
#include "platform/stream_console.h"
#include "platform/system_host.h"
#include "suite_names.h"
#include "text_out.h"
#include "typed_names.h"

namespace cat::scan {

namespace fs = std::filesystem;

namespace {

// What walk hands to scanFolder: a folder with its listing, so that it is not listed a second
// time. By then walk has looked at the names that the listing left Unknown; one still Unknown is
// neither a folder nor a regular file that may be read.
struct Folder {
  std::string path;
  std::vector<std::pair<std::string, PathKind>> names;  // every name of the folder with what it is
};

// An empty path stays empty, since a slash would turn a relative name into one at the root; "/"
// does not become "//".
std::string withSlash(const std::string& p) { return p.empty() || p.back() == '/' ? p : p + "/"; }

// Empty when the path is no link itself or cannot be read as one; skippedText then leaves out the
// arrow.
std::string linkTarget(const std::string& path) {
  std::error_code ec;
  const fs::path t = fs::read_symlink(path, ec);
  return ec ? std::string() : t.generic_string();
}

// Walks depth first with a stack of its own instead of recursion, and adds a folder to folders
// before those below it. What cannot be read goes to r.errors, what is left out on purpose to
// r.skipped, and the walk goes on after either.
void walk(const std::vector<std::string>& roots, bool followLinks, std::vector<Folder>& folders, Report& r,
          const Progress& progress) {
  std::set<FileId> seen;  // folders by their identity: none is walked twice, however reached
  for (std::string root : roots) {
#ifdef _WIN32
    std::replace(root.begin(), root.end(), '\\', '/');
#endif
    const FileFacts top = probePath(root);
    if (top.kind != FileKind::Folder) {
      // Missing means absent only when the reason is empty; with a reason, the look itself failed,
      // and the message passes that on.
      r.errors.push_back(root + ": " + (top.kind == FileKind::Missing && top.reason.empty() ? "no such folder"
                                        : top.reason.empty() ? tool::kindText(top.kind) + ", not a folder"
                                                             : "cannot be looked at: " + top.reason));
      continue;
    }
    if (top.pseudo) {
      r.skipped.push_back({root, "", "a folder of a pseudo file system, not walked"});
      continue;
    }
    std::vector<std::string> stack{root};
    while (!stack.empty()) {
      const std::string p = stack.back();
      stack.pop_back();
      // Looked at again when its turn comes: the folder may have gone or changed since its parent
      // was listed, and a name pushed straight from the listing has had no look yet.
      const FileFacts here = probePath(p);
      if (here.kind != FileKind::Folder) {
        r.errors.push_back(p + ": cannot be read (" + (here.reason.empty() ? "gone" : here.reason) + "); skipped");
        continue;
      }
      if (here.pseudo) {
        r.skipped.push_back({p, "", "a folder of a pseudo file system, not walked"});
        continue;
      }
      // This also ends loops: with followLinks a link to a folder further up arrives with an
      // identity already in seen and is dropped. The same goes for roots that overlap, where the
      // path reached first is kept.
      if (!seen.insert(here.id).second) continue;
      Folder f{p, {}};
      std::vector<std::pair<std::string, PathKind>> names;
      if (!machineFolders().listNames(p, names)) {
        r.errors.push_back(p + ": cannot be read; skipped");
        continue;
      }
      const std::string prefix = withSlash(p);
      std::vector<std::string> below;
      for (auto& [name, kind] : names) {
        if (kind == PathKind::Unknown) {
          // A link, or a name the listing cannot tell: what the path is, and leads to.
          const FileFacts facts = probePath(prefix + name);
          if (facts.kind == FileKind::Folder) {
            // Tested before the pseudo file system, so without followLinks a link that leads into
            // one is reported as a link not followed.
            if (facts.link && !followLinks) {
              r.skipped.push_back({prefix + name, linkTarget(prefix + name), "a link to a folder, not followed (--follow-links follows it)"});
            } else if (facts.pseudo) {
              r.skipped.push_back({prefix + name, linkTarget(prefix + name), "leads into a pseudo file system, not followed"});
            } else {
              below.push_back(prefix + name);
            }
            // Set whether the folder is walked or skipped, so that its name does not count as a
            // regular file of this one.
            kind = PathKind::Other;
          } else if (facts.kind == FileKind::Regular && !facts.pseudo) {
            kind = PathKind::File;
          }
        } else if (kind == PathKind::Other) {
          // Other in the listing is taken for a folder without a look here; the look when it is
          // popped settles it.
          below.push_back(prefix + name);
        }
        f.names.emplace_back(std::move(name), kind);
      }
      // Sorted downward because the stack gives back the last first: a, b, c are pushed as c, b,
      // a, and a is walked next. The order thus does not hang on the listing's, which matters
      // because scan keeps the first path of a catalog in walk order.
      std::sort(below.rbegin(), below.rend());
      for (auto& b : below) stack.push_back(std::move(b));
      folders.push_back(std::move(f));
      if (progress.show) progress.show(folders.size(), 0, p);
    }
  }
}

Project rowOf(const Folder& folder, const std::string& file, const std::string& role) {
  Project p;
  p.folder = folder.path;
  p.file = file;
  p.role = role;
  return p;
}

// Everything of one folder but the lock probes.
void scanFolder(const Folder& folder, std::vector<Project>& out, std::vector<std::string>& errors) {
  // The host needs a console, but a scan has nobody to ask: input is at its end at once, and
  // output goes to a sink that is never shown. Each call makes its own, so the threads share none.
  std::istringstream noInput;
  std::ostringstream sink;
  StreamConsole console(noInput, sink, sink);
  SystemHost system(folder.path, {}, console);
  const suite::SuiteNames names = suite::readSuiteNames(system, folder.path);
  if (!names.problem.empty()) {
    // The problem's text up to its first colon serves as the row's file; without a colon it is the
    // whole text. The scan of the folder goes on, as it may hold other catalogs.
    Project p = rowOf(folder, names.problem.substr(0, names.problem.find(':')), "project");
    p.exists = false;
    p.findings.push_back(report::suiteFiles(names.problem));
    out.push_back(std::move(p));
  }
  const FileFacts masterFacts = names.masterPath.empty() ? FileFacts{} : probePath(names.masterPath);
  const bool masterOpens = masterFacts.readable();

  // The folder read once: each file's start, for the headers looked at here and by check.
  report::FolderSnapshot snapshot(folder.path, folder.names);
  const std::string prefix = withSlash(folder.path);
  struct Candidate {
    std::string file, path, role;
  };
  std::vector<Candidate> candidates;
  if (!names.project.empty()) {
    const FileFacts f = probePath(names.projectPath);
    if (f.readable()) {
      // A project may lie outside the folder that names it. With the prefix "/w/job/" the path
      // "/w/job/A.DAT" is shown as "A.DAT"; a path elsewhere is shown by the name that the suite
      // gives.
      const bool here = names.projectPath.compare(0, prefix.size(), prefix) == 0;
      candidates.push_back({here ? names.projectPath.substr(prefix.size()) : names.project, names.projectPath, "project"});
    } else {
      Project p = rowOf(folder, names.project, "project");
      // The row stays in the report to carry its finding, but without a file behind it scan
      // neither compares its identity nor probes its lock.
      p.exists = false;
      p.master = names.master;
      p.masterOpens = masterOpens;
      p.findings.push_back(f.kind == FileKind::Missing && f.reason.empty() ? report::projectMissing(txt::shown(names.project))
                                                                           : report::notAFile(txt::shown(names.project), tool::unreadable(f)));
      out.push_back(std::move(p));
    }
  }
  for (const std::string& f : snapshot.files()) {
    const std::string path = snapshot.at(f);
    // The project was dealt with above, and a file with a role of its own in the suite is passed
    // over before its start is asked for.
    if (path == names.projectPath || !names.ownRole(path).empty()) continue;
    // Not tested for null, because f comes from the snapshot's own list of regular files.
    const tool::FileStart& s = *snapshot.start(f);
    if (!s.read) {
      errors.push_back(path + ": cannot be read: " + s.facts.reason);
      continue;
    }
    // The master is taken by its path alone, as the project is above, so one with a broken header
    // is still checked. Any other file must first read as a directory header, or each plain file
    // of the folder would become a catalog.
    if (path == names.masterPath) {
      candidates.push_back({f, path, "master"});
    } else if (report::readsAsDirectoryHeader(s.head.data(), s.got)) {
      candidates.push_back({f, path, "catalog"});
    }
  }
  names::Typist typist;
  for (const Candidate& c : candidates) {
    Project p = rowOf(folder, c.file, c.role);
    p.path = c.path;
    if (c.role == "project") {
      p.master = names.master;
      p.masterOpens = masterOpens;
    }
    report::CatalogBytes bytes{c.file, c.path, {}, 0, c.role != "master"};
    FileFacts facts;
    // The snapshot holds only the starts of files, so the whole catalog is read here. When that
    // fails the row is dropped and only the error remains, for the project too.
    if (!tool::readCatalog(bytes.path, bytes.bytes, bytes.length, facts)) {
      errors.push_back(bytes.path + ": " + tool::unreadable(facts));
      continue;
    }
    // The identity comes from the read itself; scan uses it to find the same file reached by
    // another path.
    p.id = facts.id;
    const report::CheckReport r = report::checkCatalog(snapshot, names, typist, bytes);
    p.findings = r.findings;
    p.maps = r.maps;
    p.catmntMaps = r.catmntMaps;
    p.isNew = r.isNew;
    p.damaged = r.damaged();
    out.push_back(std::move(p));
  }
}

// Gives for example "2 KIND, 1 OTHER", in the order of the kinds' names. Notes are not in kinds(),
// so a catalog with notes alone reads "none", or "new" when it is new.
std::string kindsText(const Project& p) {
  std::string s;
  for (const auto& [k, n] : p.kinds()) s += (s.empty() ? "" : ", ") + std::to_string(n) + " " + k;
  if (s.empty()) return p.isNew ? "new" : "none";
  return s;
}

std::string masterText(const Project& p) {
  if (p.master.empty()) return "-";
  return txt::shown(p.master) + (p.masterOpens ? "" : " (does not open)");
}

// Catmnt's own count is added only where it differs: 12 maps of which catmnt counts 10 read "12
// (catmnt 10)". A new catalog shows one number in any case.
std::string mapsText(const Project& p) {
  if (!p.exists) return "-";
  return std::to_string(p.maps) + (p.catmntMaps != p.maps && !p.isNew ? " (catmnt " + std::to_string(p.catmntMaps) + ")" : "");
}

std::string skippedText(const Skipped& s) {
  return txt::shown(txt::hostPath(s.path)) + (s.target.empty() ? "" : " -> " + txt::shown(txt::hostPath(s.target))) + ": " + s.why;
}

// A JSON member of a name of any bytes: its text, and its bytes when it is not UTF-8.
void name(nlohmann::json& j, const std::string& key, const std::string& bytes) {
  j[key] = txt::textOf(bytes);
  // For the key "file" the second member is "fileBytes". Its presence tells a reader that the text
  // alone does not give the name's exact bytes.
  if (!txt::isUtf8(bytes)) j[key + "Bytes"] = txt::hex(bytes);
}

}  // namespace

// A kind without findings has no entry, and the numbers add up to counted(), as both leave out the
// notes.
std::map<std::string, int> Project::kinds() const {
  std::map<std::string, int> k;
  for (const report::Finding& f : findings)
    if (!report::isNote(f.kind)) ++k[report::kindName(f.kind)];
  return k;
}

// Zero here is what summary, toCsv and exitStatus take for a catalog without findings, whatever
// notes it has.
size_t Project::counted() const {
  return static_cast<size_t>(std::count_if(findings.begin(), findings.end(), [](const report::Finding& f) { return !report::isNote(f.kind); }));
}

// Works in three steps: walk lists the folders on this thread, several threads run scanFolder on
// them, and this thread alone then merges the results. Dropping repeated catalogs and probing
// locks wait for the last step, since both need a fixed order.
Report scan(const std::vector<std::string>& roots, const Options& options) {
  Report r;
  std::vector<Folder> folders;
  walk(roots, options.followLinks, folders, r, options.progress);
  r.folders = folders.size();
  // One place for each folder, made before any thread starts. An index is handed out once, so a
  // thread writes to its places without a lock, and the result does not depend on which thread
  // ends first.
  std::vector<std::vector<Project>> found(folders.size());
  std::vector<std::vector<std::string>> errors(folders.size());
  // The count in projects serves the progress display only; it includes catalogs that the merge
  // below drops as repeated.
  std::atomic<size_t> next{0}, projects{0};
  std::mutex shown;
  auto work = [&]() {
    // Each thread takes one index past the end and stops there: with 3 folders and 2 threads, next
    // ends at 5.
    for (size_t i; (i = next.fetch_add(1)) < folders.size();) {
      scanFolder(folders[i], found[i], errors[i]);
      projects += found[i].size();
      if (options.progress.show) {
        // The callback is called by one thread at a time and need not lock anything itself, but a
        // slow one holds up the other threads.
        std::lock_guard<std::mutex> g(shown);
        options.progress.show(folders.size(), projects.load(), folders[i].path);
      }
    }
  };
  // The caller's thread reads too; the others come as far as the system lets them.
  const unsigned jobs = std::max(1u, std::min<unsigned>(options.jobs, static_cast<unsigned>(std::max<size_t>(folders.size(), 1))));
  std::vector<std::thread> pool;
  // Counts from 1 because this thread is a worker too: 8 jobs for 3 folders come down to 3, so two
  // threads are started. With 0 jobs one remains, and no thread is started.
  for (unsigned j = 1; j < jobs; ++j) {
    try {
      if (options.beforeThread) options.beforeThread();
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the system starts no more: the threads there are read it all
    }
  }
  work();
  // The merge must wait for this: until then the threads write to found and errors, and work holds
  // references to this function's locals.
  for (auto& t : pool) t.join();

  // Each catalog once by its identity (the first path in the walk's order), then the probes of
  // the sessions' locks, one at a time, let go at once.
  std::set<FileId> seen;
  std::istringstream noInput;
  std::ostringstream sink;
  StreamConsole console(noInput, sink, sink);
  SystemHost system(".", {}, console);
  for (size_t i = 0; i < folders.size(); ++i) {
    // By file name, so that of two names for one file in the same folder the earlier one is kept.
    std::sort(found[i].begin(), found[i].end(), [](const Project& a, const Project& b) { return a.file < b.file; });
    for (auto& p : found[i]) {
      // A row without a file, or with an empty identity, is never dropped: it has nothing to
      // compare, and two such rows would otherwise pass for the same catalog.
      if (p.exists && p.id != FileId{} && !seen.insert(p.id).second) continue;
      if (p.exists) {
        HostErr e = HostErr::None;
        // Held only to the end of this block. Only Busy counts as in use; a lock that fails for
        // another reason, such as missing rights, tells nothing about a session.
        auto held = system.lock(p.path, e);
        p.inUse = !held && e == HostErr::Busy;
      }
      r.projects.push_back(std::move(p));
    }
    for (auto& e : errors[i]) r.errors.push_back(std::move(e));
  }
  // Sorted only now, since sorting earlier could change which path of a repeated catalog is kept.
  // Rows equal in folder and file stay in the order they were found.
  std::stable_sort(r.projects.begin(), r.projects.end(), [](const Project& a, const Project& b) {
    return a.folder != b.folder ? a.folder < b.folder : a.file < b.file;
  });
  std::sort(r.errors.begin(), r.errors.end());
  return r;
}

// Lays out the table in two passes, as a column's width is known only when every row is there. The
// headings are a row like the others and so count for the widths.
std::string toTable(const Report& r) {
  std::vector<std::array<std::string, 7>> rows;
  rows.push_back({"FOLDER", "FILE", "ROLE", "MAPS", "IN USE", "MASTER", "FINDINGS"});
  for (const Project& p : r.projects)
    rows.push_back({txt::shown(txt::hostPath(p.folder)), txt::shown(p.file), p.role, mapsText(p), p.inUse ? "yes" : "no",
                    p.role == "project" ? masterText(p) : "", kindsText(p)});
  std::array<size_t, 7> w{};
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) w[i] = std::max(w[i], report::shownWidth(row[i]));
  std::ostringstream o;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      // Column 3 is MAPS: numbers are padded on the left, texts on the right.
      const bool right = i == 3;
      // Measured in shown columns, not bytes, as a name may take more bytes than columns. The
      // difference cannot fall below zero, because w holds the largest width of that column.
      const size_t pad = w[i] - report::shownWidth(row[i]);
      if (i != 0) line += "  ";
      if (right) line.append(pad, ' ');
      line += row[i];
      // The last column gets no padding, so lines do not end in blanks.
      if (!right && i + 1 < row.size()) line.append(pad, ' ');
    }
    o << line << "\n";
  }
  for (const Skipped& s : r.skipped) o << "skipped: " << skippedText(s) << "\n";
  for (const std::string& e : r.errors) o << "error: " << txt::shown(txt::hostPath(e)) << "\n";
  o << summary(r) << "\n";
  return o.str();
}

std::string summary(const Report& r) {
  size_t whole = 0, fresh = 0, damaged = 0, withFindings = 0, inUse = 0, findings = 0;
  for (const Project& p : r.projects) {
    const size_t n = p.counted();
    // The truth values add as 0 or 1. The groups overlap and need not sum to the number of
    // catalogs: a new one with findings counts as new and as with findings, but not as whole.
    whole += n == 0 && !p.isNew;
    fresh += p.isNew;
    damaged += p.damaged;
    withFindings += n != 0;
    inUse += p.inUse;
    findings += n;
  }
  // A count and its noun, one or many.
  auto counted = [](size_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); };
  std::ostringstream o;
  o << counted(r.projects.size(), "catalog") << " in " << counted(r.folders, "folder") << ": " << whole << " whole, " << fresh
    << " new, " << damaged << " damaged, " << withFindings << " with findings, " << inUse << " in use; "
    << counted(findings, "finding") << ", " << counted(r.errors.size(), "error");
  return o.str();
}

// Unlike the table and the CSV, this gives the notes as well, in a list apart from the findings.
// Summary and exit status are put in too, so a reader of the output needs neither worked out
// again.
std::string toJson(const Report& r) {
  nlohmann::json projects = nlohmann::json::array();
  for (const Project& p : r.projects) {
    nlohmann::json findings = nlohmann::json::array(), notes = nlohmann::json::array(), kinds = nlohmann::json::object();
    for (const report::Finding& f : p.findings) {
      nlohmann::json x{{"kind", report::kindName(f.kind)}, {"text", f.text}, {"entries", f.entries}};
      (report::isNote(f.kind) ? notes : findings).push_back(std::move(x));
    }
    for (const auto& [k, n] : p.kinds()) kinds[k] = n;
    nlohmann::json j{{"role", p.role}, {"exists", p.exists}, {"maps", p.maps}, {"catmntMaps", p.catmntMaps},
                     {"new", p.isNew}, {"damaged", p.damaged}, {"inUse", p.inUse}, {"masterOpens", p.masterOpens},
                     {"kinds", kinds}, {"findings", findings}, {"notes", notes}};
    name(j, "folder", txt::hostPath(p.folder));
    name(j, "file", p.file);
    name(j, "master", p.master);
    projects.push_back(std::move(j));
  }
  nlohmann::json errors = nlohmann::json::array(), skipped = nlohmann::json::array();
  for (const std::string& e : r.errors) errors.push_back(txt::shown(txt::hostPath(e)));
  for (const Skipped& s : r.skipped) {
    nlohmann::json j{{"why", s.why}};
    name(j, "path", txt::hostPath(s.path));
    name(j, "target", txt::hostPath(s.target));
    skipped.push_back(std::move(j));
  }
  nlohmann::json j{{"projects", projects}, {"errors", errors}, {"skipped", skipped}, {"folders", r.folders},
                   {"summary", summary(r)}, {"status", exitStatus(r)}};
  return j.dump(2) + "\n";
}

// Writes a line for each finding that counts, with the catalog's twelve columns repeated on it:
// three findings give three lines, so lines are not a count of catalogs.
std::string toCsv(const Report& r) {
  std::ostringstream o;
  o << "folder,file,role,exists,maps,catmnt_maps,new,damaged,in_use,master,master_opens,kinds,finding_kind,finding\n";
  for (const Project& p : r.projects) {
    const std::string head = txt::csvField(txt::textOf(txt::hostPath(p.folder))) + "," + txt::csvField(txt::textOf(p.file)) + "," +
                             p.role + "," + (p.exists ? "yes" : "no") + "," + std::to_string(p.maps) + "," +
                             std::to_string(p.catmntMaps) + "," + (p.isNew ? "yes" : "no") + "," + (p.damaged ? "yes" : "no") +
                             "," + (p.inUse ? "yes" : "no") + "," + txt::csvField(txt::textOf(p.master)) + "," +
                             (p.master.empty() ? "" : p.masterOpens ? "yes" : "no") + "," +
                             txt::csvField(p.counted() == 0 ? "" : kindsText(p));
    // A catalog without counted findings still gets its line; the two commas keep the last two
    // columns, empty.
    if (p.counted() == 0) o << head << ",,\n";
    for (const report::Finding& f : p.findings)
      if (!report::isNote(f.kind)) o << head << "," << report::kindName(f.kind) << "," << txt::csvField(f.text) << "\n";
  }
  // The run of commas puts the word under finding_kind. A column added before it in the heading
  // needs another comma here and in the error lines below.
  for (const Skipped& s : r.skipped)
    o << txt::csvField(txt::textOf(txt::hostPath(s.path))) << ",,,,,,,,,,,,skipped," << txt::csvField(skippedText(s)) << "\n";
  for (const std::string& e : r.errors) {
    // An error is one text with the path inside it, so the same text fills both the folder column
    // and the finding column.
    const std::string t = txt::shown(txt::hostPath(e));
    o << txt::csvField(t) << ",,,,,,,,,,,,error," << txt::csvField(t) << "\n";
  }
  return o.str();
}

// Errors outrank findings: one unreadable folder beside five findings gives 2, findings alone give
// 1. Notes and skipped folders leave the status at 0.
int exitStatus(const Report& r) {
  if (!r.errors.empty()) return 2;
  for (const Project& p : r.projects)
    if (p.counted() != 0) return 1;
  return 0;
}

}  // namespace cat::scan
