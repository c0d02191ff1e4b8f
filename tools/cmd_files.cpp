// The subcommands that write files for catmnt to read: map and maps (map files), catalog (a
// directory file), cmdline (the command-line file). None writes over a file without --force
// (cmdline: CMDLINE is the suite's to replace), none while a session holds the project.
#include <cctype>
#include <sstream>

#include "commands.h"
#include "common.h"
#include "files/format.h"
#include "platform/stream_console.h"
#include "platform/system_host.h"
#include "suite_disk.h"
#include "suite_names.h"
#include "suitefiles.h"
#include "text_out.h"
#include "typed_names.h"

namespace cat::tool {

namespace {

using suite::SuiteDisk;

// The host paths of new files, found as catmnt finds names. False, after the error, when one
// cannot be written or (without force) one exists already: then nothing is written.
bool newFiles(const Context& c, SuiteDisk& disk, const std::vector<std::string>& names, bool force,
              std::vector<std::string>& paths) {
  size_t existing = 0;
  std::string first;
  for (const std::string& name : names) {
    const std::string path = disk.resolve(name);
    if (const std::string why = SuiteDisk::unwritable(path); !why.empty()) {
      c.err << refusal(name, "cannot be written: " + why, "nothing written");
      return false;
    }
    if (!force && disk.isFile(path) && existing++ == 0) first = name;
    paths.push_back(path);
  }
  if (existing > 0) {
    c.err << "catsuite: " << txt::shown(first) << " exists"
          << (existing > 1 ? " (and " + std::to_string(existing - 1) + " more of the files)" : std::string())
          << "; nothing written (--force overwrites)\n";
    return false;
  }
  return true;
}

// Writes each file, syncs it, then the folders.
int writeAll(SuiteDisk& disk, const std::vector<std::string>& paths, const suite::Bytes& bytes) {
  if (paths.size() == 1) {
    disk.write(paths.front(), bytes);
  } else {
    disk.writeMany(paths, bytes);
  }
  disk.syncFolders();
  return 0;
}

// The lookups of the folder for a map name's reach: catmnt's name rules on the disk.
class DiskLookup final : public names::NameLookup {
 public:
  explicit DiskLookup(SuiteDisk& disk) : disk_(disk) {}
  std::string path(const std::string& fileName, bool& file) override {
    const std::string p = disk_.resolve(fileName);
    file = probePath(p).readable();
    return p;
  }

 private:
  SuiteDisk& disk_;
};

// Why no typed name reaches a map file to be written under the name, or "" when one does.
std::string unreachable(SuiteDisk& disk, names::Typist& typist, const std::string& name) {
  DiskLookup lookup(disk);
  const std::string path = disk.resolve(name);
  const names::FileReach r = names::fileReach(typist, lookup, name, path, disk.isFile(path));
  if (!r.word.empty()) return "";
  return "map '" + txt::shown(name) + "': no typed name reaches it: " + names::openedFor(r) + "; ADD could never add it";
}

class Map final : public Command {
 public:
  void define(CLI::App& a) override {
    a.add_option("name", name_, "file name (e.g. ROADS or ROADS.HD)")->required();
    auto word = [](int w) { return std::to_string(w); };
    a.add_option("--type", map_.type, "map type (header word " + word(MAP_TYPE_WORD) + ")")->required();
    a.add_option("--rows", map_.rows, "rows (word " + word(MAP_ROWS_WORD) + ")");
    a.add_option("--cols", map_.cols, "columns (word " + word(MAP_COLS_WORD) + ")");
    a.add_option("--items", map_.items, "items (word " + word(MAP_ITEMS_WORD) + ")");
    a.add_option("--subj", map_.subj, "subjects or attributes (word " + word(MAP_SUBJ_WORD) + ")");
    a.add_option("--word185", map_.word185, "word " + word(MAP_GRID_FLAGS_WORD) + " (BITS and STATUS of grid types)");
    a.add_option("--word191", map_.word191, "word " + word(MAP_GRID_COLS_WORD) + " (COLS of grid types)");
    a.add_option("--records", map_.records, word(MAP_RECORD_BYTES) + "-byte records in the file")->capture_default_str();
    a.add_flag("--force", force_, "overwrite an existing file");
  }
  int run(const Context& c) override {
    SuiteDisk disk(c.folder);
    names::Typist typist;
    if (const std::string why = unreachable(disk, typist, name_); !why.empty()) {
      c.err << "catsuite: " << why << "; nothing written\n";
      return 2;
    }
    std::vector<std::string> paths;
    if (!newFiles(c, disk, {name_}, force_, paths)) return 2;
    return writeAll(disk, paths, suite::mapFile(map_));
  }

 private:
  std::string name_;
  suite::MapSettings map_;
  bool force_ = false;
};

class Maps final : public Command {
 public:
  void define(CLI::App& a) override {
    a.add_option("prefix", prefix_, "the names' first letters")->required();
    a.add_option("count", count_, "how many")->required()->check(CLI::Range(0, 1000000));
    a.add_option("--width", width_, "digits of the number")->capture_default_str()->check(CLI::Range(1, 9));
    a.add_flag("--lower", lower_, "store the files under lower-case names (as from a DOS disk)");
    a.add_option("--type", map_.type, "map type")->capture_default_str();
    a.add_option("--items", map_.items, "items")->capture_default_str();
    a.add_option("--subj", map_.subj, "subjects")->capture_default_str();
    a.add_flag("--force", force_, "overwrite existing files");
  }
  int run(const Context& c) override {
    std::vector<std::string> names;
    for (int i = 0; i < count_; ++i) {
      std::string n = std::to_string(i);
      n = prefix_ + std::string(n.size() < static_cast<size_t>(width_) ? width_ - n.size() : 0, '0') + n;
      if (lower_)
        for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      names.push_back(n);
    }
    SuiteDisk disk(c.folder);
    names::Typist typist;
    // The names differ only in their numbers: the first and the last tell for all.
    for (const std::string* n : {names.empty() ? nullptr : &names.front(), names.empty() ? nullptr : &names.back()})
      if (n != nullptr)
        if (const std::string why = unreachable(disk, typist, *n); !why.empty()) {
          c.err << "catsuite: " << why << "; nothing written\n";
          return 2;
        }
    std::vector<std::string> paths;
    if (!newFiles(c, disk, names, force_, paths)) return 2;
    return writeAll(disk, paths, suite::mapFile(map_));
  }

 private:
  std::string prefix_;
  int count_ = 0, width_ = 7;
  bool lower_ = false, force_ = false;
  suite::MapSettings map_{2, 0, 0, 5, 1};
};

class Catalog final : public Command {
 public:
  void define(CLI::App& a) override {
    a.add_option("file", file_, "directory file")->required();
    a.add_option("count", count_, "how many maps (at most " + std::to_string(DIR_MAX_MAPS) + ")")
        ->required()
        ->check(CLI::Range(0, DIR_MAX_MAPS));
    a.add_option("--prefix", prefix_, "the names' first letters (M00000, M00001, ...)")->capture_default_str();
    a.add_flag("--force", force_, "overwrite an existing file");
  }
  int run(const Context& c) override {
    std::vector<suite::EntrySettings> e;
    for (int i = 0; i < count_; ++i) {
      const std::string n = std::to_string(i);
      e.push_back({prefix_ + std::string(n.size() < 5 ? 5 - n.size() : 0, '0') + n,
                   suite::MapSettings{static_cast<int16_t>(MAP_TYPE_FIRST + i % MAP_TYPE_LAST), 0, 0, static_cast<int16_t>(i % 1000), 3}});
    }
    SuiteDisk disk(c.folder);
    std::vector<std::string> paths;
    if (!newFiles(c, disk, {file_}, force_, paths)) return 2;
    if (!disk.lock(file_)) {  // a project file that a session works on is not written over
      c.err << refusal(file_, "in use by another session", "nothing written");
      return 2;
    }
    return writeAll(disk, paths, suite::directoryFile(e));
  }

 private:
  std::string file_, prefix_ = "M";
  int count_ = 0;
  bool force_ = false;
};

class Cmdline final : public Command {
 public:
  void define(CLI::App& a) override {
    a.add_option("--restart", restart_, "restart flag: T or F (or a blank)")->check(CLI::IsMember({"T", "F", "t", "f", " "}));
    a.add_option("line", line_, "the typed-ahead line (at most 80 characters)");
  }
  int run(const Context& c) override {
    if (line_.size() > 80) {
      c.err << "catsuite: the line holds more than 80 characters\n";
      return 2;
    }
    SuiteDisk disk(c.folder);
    // The project that the suite's files name is locked as every other writer locks it: a
    // session that holds it has read CMDLINE already, or is about to.
    std::istringstream none;
    std::ostringstream sink;
    StreamConsole console(none, sink, sink);
    SystemHost host(c.folder, {}, console);
    const suite::SuiteNames names = suite::readSuiteNames(host, c.folder);
    if (!names.project.empty() && !disk.lock(names.project)) {
      c.err << refusal(names.project, "in use by another session", "CMDLINE not written");
      return 2;
    }
    return writeAll(disk, {disk.resolve("CMDLINE")}, suite::cmdlineFile(restart_[0], line_));
  }

 private:
  std::string restart_ = "T", line_;
};

}  // namespace

std::unique_ptr<Command> makeMap() { return std::make_unique<Map>(); }
std::unique_ptr<Command> makeMaps() { return std::make_unique<Maps>(); }
std::unique_ptr<Command> makeCatalog() { return std::make_unique<Catalog>(); }
std::unique_ptr<Command> makeCmdline() { return std::make_unique<Cmdline>(); }

}  // namespace cat::tool
