// Adding and removing maps in a catalog without the dialogue.
#include "catalog_edit.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>
#include <sstream>

#include "catalog/map_edits.h"
#include "platform/folder_os.h"
#include "catalog_damage.h"
#include "catalog_kind.h"
#include "catalog_report.h"
#include "common.h"
#include "files/directory.h"
#include "files/opnfil.h"
#include "finding.h"
#include "folder_snapshot.h"
#include "guarded_host.h"
#include "input/input.h"
#include "open_names.h"
#include "platform/dosname.h"
#include "platform/stream_console.h"
#include "platform/system_host.h"
#include "suite_names.h"
#include "text/status.h"
#include "text_out.h"
#include "typed_names.h"

namespace cat::edit {

namespace {

// A stored name as a line shows it: its bytes up to the first NUL, as MS-DOS showed them.
std::string entryName(CWords entry) {
  const std::string b = packedBytes(entry, ENTRY_NAME_BYTES);
  return report::printable(b.substr(0, b.find('\0')));
}

enum class Result { Done, Refused, NotFound, Error };
struct Outcome {
  Result result = Result::Done;
  std::string text;
};

// add's and remove's lines, let out only once the writes that they report are on the disk: held
// until a piece of 64 KiB is pending, then the session's files synced (the header record after the
// entries it counts) and the piece written; the rest after the program's end has synced. So a
// kill never leaves a line saying that a map was added or removed whose change is not on the
// disk, and no name costs a sync of its own.
class HeldLines {
 public:
  HeldLines(std::ostream& out, IoSystem& io) : out_(out), io_(io) {}
  HeldLines(const HeldLines&) = delete;
  HeldLines& operator=(const HeldLines&) = delete;
  // The line "NAME: TEXT".
  void line(std::string_view name, std::string_view text) {
    held_ += name;
    held_ += ": ";
    line(text);
  }
  void line(std::string_view text) {
    held_ += text;
    held_ += '\n';
    if (held_.size() < kPiece) return;
    io_.syncAll();  // a failure ends the run with the report (the lines go out at its end)
    release();
  }
  // After the program's end: what is held goes out.
  void release() {
    if (held_.empty()) return;
    out_ << held_;
    out_.flush();
    held_.clear();
  }

 private:
  static constexpr size_t kPiece = size_t{1} << 16;
  std::ostream& out_;
  IoSystem& io_;
  std::string held_;
};

// One run of the program's routines on the project file, through the guarded host.
struct Session {
  Session(Host& h, bool dryRun) : host(h, dryRun), con(host.console()), io(host, con), run(io) {}
  GuardedHost host;
  Console con;
  IoSystem io;
  Run run;
  names::Typist typist;
  // add --all and remove --missing: the folder read once, whose listing answers the lookups of
  // the names that the catalog's entries lead to.
  report::FolderSnapshot* snapshot = nullptr;

  std::string resolve(const std::string& name) {
    return snapshot == nullptr ? host.resolve(name) : snapshot->pathOf(name);
  }
  // The file that a file name opens (as OPNFIL opens it): its last part, for a line.
  std::string fileOf(CWords fileName) {
    const std::string n = MKFNAM(fileName);
    return txt::shown(tool::baseName(resolve(tool::trimRight(n))));
  }
  // What the host turned away among the files that ADD's lookup tries for a typed word.
  std::string refusedFile(const std::array<Word, 16>& word) {
    for (const std::string& n : typist.typedMapFiles(word)) {
      if (n.empty()) continue;
      const auto it = host.refused().find(host.resolve(n));
      if (it != host.refused().end())
        return "map file " + txt::shown(tool::baseName(it->first)) + " is " + tool::unreadable(it->second);
    }
    return "";
  }
  // The files that a stored entry leads to (the name as it is and with .HD), as regular files.
  void reachedBy(CWords entry, std::unordered_set<std::string>& reached) {
    const std::string bytes = packedBytes(entry, ENTRY_NAME_BYTES);
    for (const std::string& n : typist.storedMapFiles(reinterpret_cast<const uint8_t*>(bytes.data()))) {
      if (n.empty()) continue;
      if (snapshot != nullptr) {
        bool file = false;
        const std::string p = snapshot->path(n, file);
        if (file) reached.insert(p);
        continue;
      }
      const std::string p = host.resolve(n);
      if (probePath(p).readable()) reached.insert(p);
    }
  }
  // Whether anything is there (a file that is no map file, a FIFO, say, all the same) under a
  // name that a stored entry leads to: the folder's listing tells what is there; what it lacks is
  // looked for on the disk, so that a file that exists never counts as missing.
  bool anythingFor(CWords entry) {
    const std::string bytes = packedBytes(entry, ENTRY_NAME_BYTES);
    const auto files = typist.storedMapFiles(reinterpret_cast<const uint8_t*>(bytes.data()));
    if (snapshot != nullptr) {
      for (const std::string& n : files) {
        PathKind kind = PathKind::Unknown;
        if (!n.empty()) snapshot->resolve(n, kind);
        if (!n.empty() && kind != PathKind::Missing) return true;
      }
    }
    for (const std::string& n : files)
      if (!n.empty() && probePath(host.resolve(n)).kind != FileKind::Missing) return true;
    return false;
  }
};

// The folder read once, for the session's lookups while it lives (byAdd: ADD's own lookups of
// the names it holds as well).
struct Listed {
  Listed(Session& s, report::FolderSnapshot& snapshot, bool byAdd) : s_(s) {
    s.snapshot = &snapshot;
    if (byAdd) s.host.trustListing(&snapshot);
  }
  ~Listed() {
    s_.snapshot = nullptr;
    s_.host.trustListing(nullptr);
  }
  Listed(const Listed&) = delete;
  Listed& operator=(const Listed&) = delete;

 private:
  Session& s_;
};

// The entry's name is the typed word as it is: at most the characters that ADD stores, each a
// character of 7 bits, NUL bytes after them.
bool storedAsTyped(CWords entry, const std::array<Word, 16>& word) {
  bool ended = false;
  for (size_t i = 0; i < ENTRY_NAME_BYTES; ++i) {
    const Word w = entry[i / 2];
    const Word stored = i % 2 == 0 ? lowByte(w) : highByte(w);
    const Word c = ended ? Word{0} : word[i];
    if (c < 0 || c > 127 || (c != 0 && i >= ENTRY_NAME_STORED) || stored != c) return false;
    ended = ended || c == 0;
  }
  return ended;
}

// What the menu takes from a name typed as an argument: the word, or why it is refused.
std::array<Word, 16> typedWord(names::Typist& typist, const std::string& text, std::string& why) {
  const auto word = typist.wordOf(text);
  const std::string got = names::textOf(word);
  const std::string want = asciiUpper(text);
  if (got == want && !got.empty()) return word;
  if (text.empty()) {
    why = "an empty name";
  } else if (got.empty() && text.size() > static_cast<size_t>(kWordMax)) {
    why = "longer than the " + std::to_string(kWordMax) + " characters of a typed word";
  } else if (got.empty()) {
    why = "typed, it gives no word";
  } else if (want.compare(0, got.size(), got) == 0) {
    const char c = text[got.size()];
    why = "a typed word ends at '" + (c == '\0' ? std::string("\\0") : txt::shown(std::string(1, c))) + "'";
  } else {
    why = "typed, it becomes the word '" + txt::shown(got) + "'";
  }
  return {};
}

// ADD's steps, kept for catsuite's line.
class Steps final : public AddSink {
 public:
  AddOutcome outcome = AddOutcome::Added;
};

// reach: how the name was found to reach a file of the folder (add --all), when it was.
Outcome addOne(Session& s, std::array<Word, 16> name, bool dryRun, const names::FileReach* reach = nullptr) {
  const std::string word = txt::shown(names::textOf(name));
  Steps steps;
  AddFacts f;
  const AddOutcome o = addNamedMap(s.run, name, steps, f);
  std::string file;
  // The file that ADD opened is the one found already, when its name is one of those looked up.
  for (size_t k = 0; reach != nullptr && k < reach->made.size() && file.empty(); ++k)
    if (!reach->found[k].empty() && f.fileName == reach->made[k]) file = txt::shown(tool::baseName(reach->found[k]));
  if (file.empty()) file = s.fileOf(f.fileName);
  switch (o) {
    case AddOutcome::DamagedHeader: return {Result::Refused, "refused: the catalog's header is damaged (repair it first)"};
    case AddOutcome::AlreadyListed: {
      const std::string held = entryName(name);  // FNDMAP leaves the entry found in the name
      return {Result::Refused, "refused: the catalog already holds " + held + " (entry " + std::to_string(f.found) + ")" +
                                   (held != word ? ", the same in its first 8 characters" : "")};
    }
    case AddOutcome::NoMapFile: {
      const std::string refused = s.refusedFile(name);
      if (!refused.empty()) return {Result::Refused, "refused: " + refused + ", not read"};
      // The names that ADD looked for, as catmnt makes file names of the word.
      const auto files = s.typist.typedMapFiles(name);
      if (files[0] == names::textOf(name))
        return {Result::NotFound, "not found: no map file " + word + " or " + word + ".HD"};
      return {Result::NotFound, "not found: catmnt makes the file names '" + txt::shown(files[0]) + "' and '" +
                                    txt::shown(files[1]) + "' of the name (" + suite::changeReason(names::textOf(name), files[0]) +
                                    "), and neither is there"};
    }
    case AddOutcome::NoWholeHeader:
      return {Result::Refused, "refused: file " + file + " holds no whole map header (two records of " +
                                   std::to_string(MAP_RECORD_BYTES) + " bytes)"};
    case AddOutcome::IllegalType:
      return {Result::Refused, "refused: file " + file + " gives map type " + std::to_string(f.type) +
                                   "; only types " + std::to_string(MAP_TYPE_FIRST) + " to " + std::to_string(MAP_TYPE_LAST) + " can be added"};
    case AddOutcome::DirectoryFull:
      return {Result::Refused, "refused: the catalog is full (" + std::to_string(DIR_MAX_MAPS) + " maps)"};
    case AddOutcome::EntryAccessFailed:
      return {Result::Error, "not added: input/output error " + std::to_string(f.status)};
    case AddOutcome::Added: break;
  }
  Outcome done{Result::Done, {}};
  std::string& t = done.text;
  t.reserve(64 + file.size());
  t += dryRun ? "would be added" : "added";
  t += " as entry ";
  t += std::to_string(f.index);
  t += ", type ";
  t += std::to_string(f.type);
  t += ", from file ";
  t += file;
  return done;
}

Outcome removedLine(const NamedDelete& d, const std::string& word, bool dryRun) {
  switch (d.outcome) {
    case DeleteOutcome::NoMaps:
    case DeleteOutcome::NotListed: return {Result::NotFound, "not found in the catalog"};
    case DeleteOutcome::EntryAccessFailed: return {Result::Error, "not removed: input/output error"};
    case DeleteOutcome::Deleted: break;
  }
  const std::string held = entryName(d.removed);
  return {Result::Done, std::string(dryRun ? "would be removed" : "removed") + " (entry " + std::to_string(d.index) +
                            (held != word ? ", " + held + ", the same in its first 8 characters" : "") + ")"};
}

// Opens the project file as start-up does. Returns 0, or 2 after saying why on err.
int openProject(Session& s, CWords project, const std::string& name, std::ostream& err) {
  Word status = 0;
  OPNFIL(s.io, kProject, project, 1, DIR_RECORD_BYTES, 2, status);
  if (status != 0) {
    err << tool::refusal(name, "cannot be opened (status " + std::to_string(status) + ")", "nothing changed");
    return 2;
  }
  Word first = 0;
  TREDIR(s.run.files, first, s.run.last, s.run.counts.maps, kProject, project, status);
  if (status != 0) {
    err << tool::refusal(name, "the header record cannot be read (status " + std::to_string(status) + ")", "nothing changed");
    return 2;
  }
  return 0;
}

// Entries removed by index, as DELETE's move loop removes them from the highest down, in one
// ordered pass (DELENTS); each line said once all are gone. The entries to go, with the line of
// each. Returns 0, or 2 when an access failed (each entry's line says it was not removed).
int removeEntries(Session& s, std::vector<std::pair<int, std::string>> gone, HeldLines& lines) {
  std::sort(gone.begin(), gone.end());
  std::vector<int32_t> order;
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) order.push_back(it->first);
  Word status = 0;
  DELENTS(s.run.files, s.run.last, s.run.counts.maps, order, kProject, status);
  if (st::isError(status)) {
    for (const auto& [k, line] : gone) lines.line("entry " + std::to_string(k) + ": not removed: input/output error " + std::to_string(status));
    return 2;
  }
  for (const auto& [k, line] : gone) lines.line(line);
  return 0;
}

enum class Edit { Add, Remove };

int runEdit(Edit what, Host& machine, const std::string& folder, const Request& r, std::ostream& out, std::ostream& err) {
  std::array<Word, 25> project{};
  setText(project, r.project);
  const std::string fname = tool::trimRight(MKFNAM(project));
  if (r.project.size() > 25 || fname.empty() || static_cast<uint8_t>(fname[0]) < '0' || fname != r.project) {
    err << tool::refusal(r.project, "not a file name that catmnt can open", "");
    return 2;
  }
  const int ways = (r.names.empty() ? 0 : 1) + (r.every ? 1 : 0) + (r.entries.empty() ? 0 : 1);
  if (ways != 1) {
    err << "catsuite: give " << (what == Edit::Add ? "either map names or --all" : "one of map names, --missing or --entry")
        << "\n";
    return 2;
  }
  const suite::SuiteNames names = suite::readSuiteNames(machine, folder);
  const report::CatalogFile file = report::identify(machine, names, r.project, r.force);
  if (!file.catalog()) {
    err << report::refusal(r.project, file, true);
    return 2;
  }
  // The session lock first, so that what is checked stays so; it is held to the end.
  Console lockCon(machine.console());
  IoSystem holder(machine, lockCon);
  if (!holder.lockSession(fname)) {
    err << tool::refusal(r.project, "in use by another session", "nothing changed");
    return 2;
  }
  struct Release {
    IoSystem& io;
    ~Release() { io.programEnd(0); }
  } release{holder};
  suite::Bytes bytes;
  uint64_t length = 0;
  FileFacts facts;
  if (!tool::readCatalog(file.path, bytes, length, facts)) {
    err << tool::refusal(r.project, tool::unreadable(facts), "nothing changed");
    return 2;
  }
  Session s(machine, r.dryRun);
  if (length != 0) {
    // A damaged catalog, or one that holds what an interrupted command left, is mended first.
    const report::DamagePlan plan = report::planRepair(bytes, length, s.typist);
    if (!plan.empty()) {
      const auto findings = report::damageFindings(plan, txt::shown(r.project));
      err << "catsuite: " << (findings.empty() ? txt::shown(r.project) + ": damaged" : findings.front().text)
          << "; nothing changed\n";
      return 2;
    }
  }
  if (r.dryRun) s.host.copyOf(file.path, bytes);

  int code = 0;
  HeldLines lines(out, s.io);
  try {
    code = openProject(s, project, r.project, err);
    bool failed = false;
    auto note = [&](const std::string& n, const Outcome& o) {
      lines.line(n, o.text);
      if (o.result == Result::Error) failed = true;
      if (o.result == Result::Refused || o.result == Result::NotFound) code = std::max(code, 1);
    };
    if (code == 0 && !r.names.empty() && what == Edit::Add) {
      for (const std::string& n : r.names) {
        std::string why;
        const auto word = typedWord(s.typist, n, why);
        if (word[0] == 0) {
          note(txt::shown(n), {Result::Refused, "refused: " + why});
          continue;
        }
        note(txt::shown(names::textOf(word)), addOne(s, word, r.dryRun));
        if (failed) break;
      }
    } else if (code == 0 && !r.names.empty()) {
      // Each name taken as DELETE would take it after the names before it, and the catalog that
      // they leave written in one pass.
      std::vector<std::array<Word, 16>> words;
      std::vector<std::string> refused(r.names.size());
      for (size_t i = 0; i < r.names.size(); ++i) {
        const auto word = typedWord(s.typist, r.names[i], refused[i]);
        if (word[0] != 0) words.push_back(word);
      }
      const std::vector<NamedDelete> done = deleteNamedMaps(s.run, words);
      size_t w = 0;
      for (size_t i = 0; i < r.names.size(); ++i) {
        if (!refused[i].empty()) {
          note(txt::shown(r.names[i]), {Result::Refused, "refused: " + refused[i]});
          continue;
        }
        const std::string word = txt::shown(names::textOf(words[w]));
        note(word, removedLine(done[w], word, r.dryRun));
        ++w;
      }
    } else if (code == 0 && what == Edit::Add) {
      // Every map file of the folder that the catalog does not reach, in the order DOS shows
      // names; each file's start read when its turn comes, and handed on to ADD.
      report::FolderSnapshot snapshot(folder, true);
      const Listed listed(s, snapshot, true);
      std::unordered_set<std::string> reached;
      for (int32_t k = 2; k <= s.run.last; ++k) {
        std::array<Word, DIR_ENTRY_WORDS> e{};
        Word st = 0;
        GETMAP(s.run.files, kProject, k, e, st);
        if (st > 0) throw ProgramExit{2};
        s.reachedBy(e, reached);
      }
      // (The snapshot's byte order is that order already where no name holds a small letter.)
      std::vector<const std::string*> order;
      order.reserve(snapshot.files().size());
      for (const std::string& f : snapshot.files()) order.push_back(&f);
      auto dosOrder = [](const std::string* a, const std::string* b) {
        const size_t n = std::min(a->size(), b->size());
        for (size_t i = 0; i < n; ++i) {
          const unsigned char x = asciiUpper(static_cast<unsigned char>((*a)[i]));
          const unsigned char y = asciiUpper(static_cast<unsigned char>((*b)[i]));
          if (x != y) return x < y;
        }
        return a->size() != b->size() ? a->size() < b->size() : *a < *b;
      };
      if (!std::is_sorted(order.begin(), order.end(), dosOrder)) std::sort(order.begin(), order.end(), dosOrder);
      int added = 0;
      for (const std::string* name : order) {
        const std::string& f = *name;
        const std::string p = s.resolve(f);
        if (!names.ownRole(p).empty() || !names.catalogRole(p).empty() || p == file.path || reached.count(p) != 0) continue;
        const tool::FileStart& h = snapshot.startOf(static_cast<size_t>(name - snapshot.files().data()));
        if (!h.readsAsMap() || report::readsAsDirectoryHeader(h.head.data(), h.got)) continue;
        const names::FileReach reach = names::fileReach(s.typist, snapshot, f, snapshot.at(f), true);
        if (reach.word.empty()) {
          note(txt::shown(f), {Result::Refused, "not added: no typed name reaches it: " + names::openedFor(reach) +
                                                    "; the file must be renamed to be added"});
          continue;
        }
        s.host.serveNext(p, snapshot.bytesRead(f));
        const Outcome o = addOne(s, reach.typed, r.dryRun, &reach);
        s.host.serveNext("", {});
        note(txt::shown(reach.word), o);
        if (failed) break;
        if (o.result == Result::Done) {
          ++added;
          std::array<Word, DIR_ENTRY_WORDS> e{};
          Word st = 0;
          GETMAP(s.run.files, kProject, s.run.last, e, st);
          if (storedAsTyped(e, reach.typed)) {
            // The entry holds the typed name as it is: it leads to the files that ADD's lookup of
            // that name tries, those looked up already known.
            for (size_t k = 0; k < reach.files.size(); ++k) {
              if (reach.files[k].empty()) continue;
              bool there = !reach.found[k].empty();
              const std::string p = there ? reach.found[k] : snapshot.path(reach.files[k], there);
              if (there) reached.insert(p);
            }
          } else {
            s.reachedBy(e, reached);
          }
        }
      }
      if (added == 0 && code == 0) lines.line(txt::shown(r.project) + ": every map file is catalogued");
    } else if (code == 0 && r.every) {
      // Entries whose map file is under neither name, removed by index.
      report::FolderSnapshot snapshot(folder, true);
      const Listed listed(s, snapshot, false);
      std::vector<std::pair<int, std::string>> gone;
      for (int32_t k = 2; k <= s.run.last; ++k) {
        std::array<Word, DIR_ENTRY_WORDS> e{};
        Word st = 0;
        GETMAP(s.run.files, kProject, k, e, st);
        if (st > 0) throw ProgramExit{2};
        if (!s.anythingFor(e)) {
          const std::string n = entryName(e);
          gone.emplace_back(k, n + ": " + (r.dryRun ? "would be removed" : "removed") + " (entry " + std::to_string(k) +
                                   "): no map file " + n + " or " + n + ".HD");
        }
      }
      if (gone.empty()) {
        lines.line(txt::shown(r.project) + ": every entry has its map file");
      } else if (removeEntries(s, gone, lines) != 0) {
        failed = true;
      }
    } else if (code == 0) {
      // Entries by their index.
      std::vector<std::pair<int, std::string>> gone;
      std::set<int> seen;
      for (int k : r.entries) {
        if (k < 2 || k > s.run.last) {
          lines.line("entry " + std::to_string(k) + ": refused: the catalog's entries are 2 to " + std::to_string(s.run.last));
          code = 1;
          continue;
        }
        if (!seen.insert(k).second) continue;
        std::array<Word, DIR_ENTRY_WORDS> e{};
        Word st = 0;
        GETMAP(s.run.files, kProject, k, e, st);
        if (st > 0) throw ProgramExit{2};
        gone.emplace_back(k, entryName(e) + ": " + (r.dryRun ? "would be removed" : "removed") + " (entry " + std::to_string(k) + ")");
      }
      if (!gone.empty() && removeEntries(s, gone, lines) != 0) failed = true;
    }
    if (failed) code = 2;
  } catch (const ProgramExit&) {
    code = 2;
  }
  // The program's end: what was written reaches the disk (a failing sync makes it an error), and
  // then the lines held go out.
  code = s.io.programEnd(0) == 0 ? code : 2;
  lines.release();
  return code;
}

int onDisk(Edit what, const std::string& folder, const Request& r, std::ostream& out, std::ostream& err) {
  std::istringstream noInput;
  std::ostringstream messages;
  StreamConsole console(noInput, messages, err);
  SystemHost host(folder, {}, console);
  const int code = runEdit(what, host, folder, r, out, err);
  console.flush();
  // The routines' own console records matter only when something went wrong.
  if (code == 2 && !messages.str().empty()) err << messages.str() << "\n";
  return code;
}

}  // namespace

int addMaps(Host& host, const std::string& folder, const Request& r, std::ostream& out, std::ostream& err) {
  return runEdit(Edit::Add, host, folder, r, out, err);
}
int removeMaps(Host& host, const std::string& folder, const Request& r, std::ostream& out, std::ostream& err) {
  return runEdit(Edit::Remove, host, folder, r, out, err);
}
int addMaps(const std::string& folder, const Request& r, std::ostream& out, std::ostream& err) {
  return onDisk(Edit::Add, folder, r, out, err);
}
int removeMaps(const std::string& folder, const Request& r, std::ostream& out, std::ostream& err) {
  return onDisk(Edit::Remove, folder, r, out, err);
}

}  // namespace cat::edit
