// Adding and removing maps in a catalog without the dialogue.
#include "catalog_edit.h"

#include "catalog_damage.h"
#include "guarded_host.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "catalog/commands.h"
#include "catalog_report.h"
#include "files/directory.h"
#include "files/format.h"
#include "files/opnfil.h"
#include "platform/stream_console.h"
#include "platform/dosname.h"
#include "platform/system_host.h"
#include "startup/rdintr.h"
#include "text/status.h"

namespace cat::edit {

namespace fs = std::filesystem;

namespace {

constexpr Word kConOut = 6;

// A file held in memory: the dry run's project file.
class MemoryFile final : public HostFile {
 public:
  explicit MemoryFile(std::shared_ptr<std::vector<uint8_t>> bytes) : b_(std::move(bytes)) {}
  int64_t read(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) override {
    err = HostErr::None;
    if (offset >= b_->size()) return 0;
    const size_t k = std::min<size_t>(n, b_->size() - static_cast<size_t>(offset));
    std::memcpy(buf, b_->data() + offset, k);
    return static_cast<int64_t>(k);
  }
  bool write(uint64_t offset, const uint8_t* buf, size_t n, HostErr& err) override {
    err = HostErr::None;
    if (offset + n > b_->size()) b_->resize(static_cast<size_t>(offset + n));
    std::memcpy(b_->data() + offset, buf, n);
    return true;
  }
  bool truncate(uint64_t length, HostErr& err) override {
    err = HostErr::None;
    b_->resize(static_cast<size_t>(length));
    return true;
  }
  bool sync(HostErr& err) override {
    err = HostErr::None;
    return true;
  }

 private:
  std::shared_ptr<std::vector<uint8_t>> b_;
};

// The host of a dry run: the project file is a copy in memory, nothing is removed; map files
// and the session lock are the real ones.
class CopyHost final : public GuardedHost {
 public:
  CopyHost(Host& inner, std::string path, std::vector<uint8_t> bytes)
      : GuardedHost(inner), path_(std::move(path)), bytes_(std::make_shared<std::vector<uint8_t>>(std::move(bytes))) {}
  std::unique_ptr<HostFile> open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                 HostErr& err) override {
    if (path == path_) {
      err = HostErr::None;
      return std::make_unique<MemoryFile>(bytes_);
    }
    if (mode != OpenMode::ReadOnly && !inner_.isFile(path)) {
      err = HostErr::ReadOnly;  // a dry run creates nothing
      return nullptr;
    }
    return inner_.open(path, mode, create, exclusive, err);
  }

 private:
  std::string path_;
  std::shared_ptr<std::vector<uint8_t>> bytes_;
};

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The map name that the menu takes from a typed word: a to z upper-cased. Empty, with the
// reason, when the text is not one word of 1 to 12 characters.
std::string typedWord(const std::string& text, std::string& why) {
  if (text.empty()) {
    why = "an empty name";
    return {};
  }
  for (char c : text)
    if (c == ' ' || c == ',' || c == ';' || c == '(' || c == ')' || c == '\0') {
      why = std::string("a typed word ends at '") + (c == '\0' ? std::string("\\0") : std::string(1, c)) + "'";
      return {};
    }
  if (text.size() > 12) {
    why = "longer than the 12 characters of a typed word";
    return {};
  }
  return asciiUpper(text);
}

std::string entryName(CWords entry) {
  const std::string b = packedBytes(entry, 16);
  return b.substr(0, b.find('\0'));
}

std::string baseName(const std::string& path) {
  const auto cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}


// One run of the program's routines on a project file.
struct Session {
  explicit Session(Host& h) : host(h), con(h.console()), io(h, con), env{io, kConOut, {}} {}
  Host& host;
  Console con;
  IoSystem io;
  FilesEnv env;
  NamesList names;
  Word last = 0, maps = 0;
  std::array<Word, 25> project{};

  // The host path of the file that a file name (packed, as GTNAM gives it) opens, or "".
  std::string fileOf(CWords fileName) {
    const std::string n = MKFNAM(fileName);
    if (static_cast<uint8_t>(n[0]) < '0') return {};
    const std::string path = host.resolve(trimRight(n));
    return host.isFile(path) ? path : std::string();
  }
  // The file that GTNAM of the name (selector -1: word text; 0: packed) with the kind names.
  std::string fileFor(Word selector, Word kind, CWords name) {
    std::array<Word, 25> src{};
    copyWords(src, name, static_cast<int32_t>(std::min<size_t>(name.size(), 25)));
    std::array<Word, 15> fileName{};
    Word status = 0;
    GTNAM(io, kConOut, names, selector, kind, src, fileName, status);
    return fileOf(fileName);
  }
  // The file that ADD opens for a typed name: the name as typed, else with .HD.
  std::string mapFileFor(CWords name) {
    std::string p = fileFor(-1, 0, name);
    return p.empty() ? fileFor(-1, 5, name) : p;
  }
};

enum class Result { Done, Refused, NotFound, Error };
struct Outcome {
  Result result = Result::Done;
  std::string text;
};

// ADD as the menu runs it, for one name.
Outcome addOne(Session& s, const std::string& word, bool dryRun) {
  IoSystem& io = s.io;
  std::array<Word, 16> name{};
  setText(name, word);
  std::array<Word, 16> probe = name;
  Word found = 0, freeSlot = 0;
  FNDMAP(s.env, s.maps, probe, kProject, found, freeSlot);
  if (found != 0) {
    const std::string held = entryName(probe);
    return {Result::Refused, "refused: the catalog already holds " + held + " (entry " + std::to_string(found) + ")" +
                                 (held != word ? ", the same in its first 8 characters" : "")};
  }
  std::array<Word, 15> fileName{};
  Word status = 0;
  GTNAM(io, kConsole, s.names, -1, 0, name, fileName, status);
  OPNFIL(io, kMapCh, fileName, 1, MAP_RECORD_BYTES, 2, status);
  if (status != 0) {
    GTNAM(io, kConsole, s.names, -1, 5, name, fileName, status);
    OPNFIL(io, kMapCh, fileName, 1, MAP_RECORD_BYTES, 2, status);
    if (status != 0) return {Result::NotFound, "not found: no map file " + word + " or " + word + ".HD"};
  }
  const std::string file = baseName(s.fileOf(fileName));
  std::array<Word, MAP_HEADER_WORDS> header{};
  RDBLK(s.env, kMapCh, 1, Words(header).subspan(0, MAP_RECORD_WORDS), status);
  if (status == 0) RDBLK(s.env, kMapCh, 2, Words(header).subspan(MAP_RECORD_WORDS, MAP_RECORD_WORDS), status);
  if (status != 0) {
    io.close(kMapCh, Disposition::Keep);
    return {Result::Refused, "refused: file " + file + " holds no whole map header (two records of " +
                                 std::to_string(MAP_RECORD_BYTES) + " bytes)"};
  }
  io.close(kMapCh, Disposition::Keep);
  const Word type = at(header, MAP_TYPE_WORD);
  if (type < 1 || type > 18)
    return {Result::Refused,
            "refused: file " + file + " gives map type " + std::to_string(type) + "; only types 1 to 18 can be added"};
  ADDMAP(s.env, s.last, s.maps, name, header, kProject, status);
  if (status == kDirFull) return {Result::Refused, "refused: the catalog is full (" + std::to_string(DIR_MAX_MAPS) + " maps)"};
  if (status != 0) return {Result::Error, "not added: input/output error " + std::to_string(status)};
  return {Result::Done, std::string(dryRun ? "would be added" : "added") + " as entry " + std::to_string(s.last) +
                            ", type " + std::to_string(type) + ", from file " + file};
}

// DELETE as the menu runs it, for one name.
Outcome removeOne(Session& s, const std::string& word, bool dryRun) {
  std::array<Word, 16> name{};
  setText(name, word);
  std::array<Word, 16> probe = name;
  Word found = 0, freeSlot = 0;
  FNDMAP(s.env, s.maps, probe, kProject, found, freeSlot);
  if (found == 0) return {Result::NotFound, "not found in the catalog"};
  const std::string held = entryName(probe);
  Word status = 0;
  DELMAP(s.env, s.last, s.maps, name, kProject, status);
  if (status == kNotListed) return {Result::NotFound, "not found in the catalog"};
  if (status != 0) return {Result::Error, "not removed: input/output error " + std::to_string(status)};
  return {Result::Done, std::string(dryRun ? "would be removed" : "removed") + " (entry " + std::to_string(found) +
                            (held != word ? ", " + held + ", the same in its first 8 characters" : "") + ")"};
}

// Opens the project file as start-up does, under the session lock: refused when it is missing,
// damaged or in use. Returns 0, or 2 after saying why on err.
int openProject(Session& s, const std::string& project, std::ostream& err) {
  Word status = 0;
  OPNFIL(s.io, kProject, s.project, 1, DIR_RECORD_BYTES, 2, status);
  if (status != 0) {
    err << "catsuite: " << project << ": cannot be opened (status " << status << "); nothing changed\n";
    return 2;
  }
  Word first = 0;
  TREDIR(s.env, first, s.last, s.maps, kProject, s.project, status);
  if (status != 0) {
    err << "catsuite: " << project << ": the header record cannot be read (status " << status
        << "); nothing changed\n";
    return 2;
  }
  return 0;
}

std::vector<uint8_t> readAll(Host& host, const std::string& path, bool& ok) {
  HostErr e = HostErr::None;
  auto f = host.open(path, OpenMode::ReadOnly, false, false, e);
  std::vector<uint8_t> out;
  ok = f != nullptr;
  if (!f) return out;
  for (;;) {
    const size_t at = out.size();
    out.resize(at + 65536);
    const int64_t got = f->read(at, out.data() + at, 65536, e);
    if (got < 0) {
      ok = false;
      out.resize(at);
      return out;
    }
    out.resize(at + static_cast<size_t>(got));
    if (got == 0) return out;
  }
}

// The project files that no map name may take: INTRPROC, CMDLINE, the project and its state
// file, and what the suite's files name (project, state, auxiliary and MASTER files).
std::set<std::string> ownFiles(Session& s) {
  std::set<std::string> own;
  auto addName = [&](CWords words) {
    std::array<Word, 25> n{};
    copyWords(n, words, static_cast<int32_t>(std::min<size_t>(words.size(), 25)));
    const std::string f = MKFNAM(n);
    if (static_cast<uint8_t>(f[0]) >= '0') own.insert(s.host.resolve(trimRight(f)));
  };
  addName(s.project);
  addName(stateFileName(s.project));
  for (const char* fixed : {"INTRPROC", "CMDLINE"}) own.insert(s.host.resolve(fixed));
  // The suite's files, read by the program's own readers in a run of their own.
  Console con(s.host.console());
  IoSystem io(s.host, con);
  Run run(io);
  try {
    RDINTR(run);
  } catch (const ProgramExit&) {
  }
  addName(run.paths.project);
  addName(stateFileName(run.paths.project));
  addName(run.paths.master);
  addName(run.table.auxNames);
  addName(run.table.aux2());
  io.programEnd(0);
  return own;
}

// The files that the catalog reaches: each entry's name opened as ADD opens it, and X.HD for
// every catalogued X.
void reachedBy(Session& s, CWords entry, std::set<std::string>& reached) {
  std::array<Word, 8> packed{};
  copyWords(packed, entry, 8);
  for (Word kind : {Word{0}, Word{5}}) {
    const std::string p = s.fileFor(0, kind, packed);
    if (!p.empty()) reached.insert(p);
  }
}

// The typed name under which ADD opens the file, or "": the name without .HD, else the name.
std::string nameTaking(Session& s, const std::string& file, const std::string& path) {
  std::vector<std::string> tries;
  const std::string up = asciiUpper(file);
  if (up.size() > 3 && up.substr(up.size() - 3) == ".HD") tries.push_back(file.substr(0, file.size() - 3));
  tries.push_back(file);
  for (const std::string& t : tries) {
    std::string why;
    const std::string word = typedWord(t, why);
    if (word.empty()) continue;
    std::array<Word, 16> name{};
    setText(name, word);
    if (s.mapFileFor(name) == path) return word;
  }
  return {};
}

bool readsAsMapHeader(Host& host, const std::string& path) {
  bool ok = false;
  const auto b = readAll(host, path, ok);
  if (!ok || b.size() < MAP_HEADER_BYTES) return false;
  const int t = map_header_word(b.data(), MAP_TYPE_WORD);
  return t >= 1 && t <= 18;
}

enum class Edit { Add, Remove };

int runEdit(Edit what, Host& realHost, const std::string& folder, const Request& r, std::ostream& out,
            std::ostream& err) {
  std::array<Word, 25> project{};
  setText(project, r.project);
  const std::string fname = MKFNAM(project);
  if (r.project.size() > 25 || static_cast<uint8_t>(fname[0]) < '0' || trimRight(fname) != r.project) {
    err << "catsuite: " << r.project << ": not a file name that the program can open\n";
    return 2;
  }
  if (r.every == !r.names.empty()) {
    err << "catsuite: give either map names or " << (what == Edit::Add ? "--all" : "--missing") << "\n";
    return 2;
  }
  const std::string path = realHost.resolve(r.project);
  if (!realHost.isFile(path)) {
    err << "catsuite: " << r.project << ": no such file\n";
    return 2;
  }
  // The session lock first, so that what is checked stays so; it is held to the end.
  Session holder(realHost);
  if (!holder.io.lockSession(fname)) {
    err << "catsuite: " << r.project << ": in use by another session; nothing changed\n";
    return 2;
  }
  struct Release {
    IoSystem& io;
    ~Release() { io.programEnd(0); }
  } release{holder.io};
  bool ok = false;
  const std::vector<uint8_t> bytes = readAll(realHost, path, ok);
  if (!ok) {
    err << "catsuite: " << r.project << ": cannot be read\n";
    return 2;
  }
  if (!bytes.empty()) {
    // A damaged catalog, or one that holds what an interrupted command left, is mended first.
    const report::DamagePlan plan = report::planRepair(bytes);
    if (!plan.empty()) {
      const auto findings = report::damageFindings(plan, r.project);
      err << "catsuite: " << (findings.empty() ? r.project + ": damaged" : findings.front()) << "; nothing changed\n";
      return 2;
    }
  }

  std::unique_ptr<CopyHost> copy;
  if (r.dryRun) copy = std::make_unique<CopyHost>(realHost, path, bytes);
  Host& host = r.dryRun ? static_cast<Host&>(*copy) : realHost;
  Session s(host);
  s.project = project;
  int code = 0;
  try {
    code = openProject(s, r.project, err);
    std::vector<std::pair<std::string, Outcome>> lines;
    bool failed = false;
    auto note = [&](const std::string& n, Outcome o) {
      out << n << ": " << o.text << "\n";
      if (o.result == Result::Error) failed = true;
      if (o.result == Result::Refused || o.result == Result::NotFound) code = std::max(code, 1);
    };
    if (code == 0 && !r.every) {
      for (const std::string& n : r.names) {
        std::string why;
        const std::string word = typedWord(n, why);
        if (word.empty()) {
          note(n, {Result::Refused, "refused: " + why});
          continue;
        }
        note(word, what == Edit::Add ? addOne(s, word, r.dryRun) : removeOne(s, word, r.dryRun));
        if (failed) break;
      }
    } else if (code == 0 && what == Edit::Add) {
      const std::set<std::string> own = ownFiles(s);
      std::set<std::string> reached;
      for (int32_t k = 2; k <= s.last; ++k) {
        std::array<Word, DIR_ENTRY_WORDS> e{};
        Word st = 0;
        GETMAP(s.env, kProject, k, e, st);
        if (st > 0) throw ProgramExit{2};
        reachedBy(s, e, reached);
      }
      std::vector<std::string> files;
      std::error_code ec;
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path().filename().string());
      // Sorted as DOS shows names: ignoring case, then byte order.
      std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = asciiUpper(a), ub = asciiUpper(b);
        return ua != ub ? ua < ub : a < b;
      });
      int added = 0;
      for (const std::string& f : files) {
        const std::string p = host.resolve(f);
        if (own.count(p) || reached.count(p) || !readsAsMapHeader(host, p)) continue;
        const std::string word = nameTaking(s, f, p);
        if (word.empty()) continue;
        const Outcome o = addOne(s, word, r.dryRun);
        note(word, o);
        if (failed) break;
        if (o.result == Result::Done) {
          ++added;
          std::array<Word, DIR_ENTRY_WORDS> e{};
          Word st = 0;
          GETMAP(s.env, kProject, s.last, e, st);
          reachedBy(s, e, reached);
        }
      }
      if (added == 0 && code == 0) out << r.project << ": every map file is catalogued\n";
    } else if (code == 0) {
      // Entries whose map file is under neither name, removed by index from the highest down.
      std::vector<std::pair<int32_t, std::string>> missing;
      for (int32_t k = 2; k <= s.last; ++k) {
        std::array<Word, DIR_ENTRY_WORDS> e{};
        Word st = 0;
        GETMAP(s.env, kProject, k, e, st);
        if (st > 0) throw ProgramExit{2};
        std::set<std::string> reached;
        reachedBy(s, e, reached);
        if (reached.empty()) missing.emplace_back(k, entryName(e));
      }
      for (auto it = missing.rbegin(); it != missing.rend() && !failed; ++it) {
        std::array<Word, DIR_ENTRY_WORDS> buffer{};
        Word status = 0;
        DELENT(s.env, s.last, s.maps, static_cast<Word>(it->first), buffer, kProject, status);
        if (st::isError(status)) {
          note(it->second, {Result::Error, "not removed: input/output error " + std::to_string(status)});
          missing.erase(std::next(it).base(), missing.end());
          break;
        }
      }
      if (!failed)
        for (const auto& [k, n] : missing)
          out << n << ": " << (r.dryRun ? "would be removed" : "removed") << " (entry " << k << "): no map file " << n
              << " or " << n << ".HD\n";
      if (missing.empty()) out << r.project << ": every entry has its map file\n";
    }
    if (failed) code = 2;
  } catch (const ProgramExit& e) {
    code = 2;
    (void)e;
  }
  // The program's end: what was written reaches the disk; a failing sync makes it an error.
  return s.io.programEnd(0) == 0 ? code : 2;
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
