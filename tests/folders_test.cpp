// Folder listings on a disk whose clock the test sets: names that come without a new time stamp
// for their folder (a FAT folder changed within its two-second tick, the FAT root that has no
// time) are found all the same, and names the listing holds cost no more than one stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/dosname.h"
#include "platform/folder_os.h"

namespace cat {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kT0 = 1'700'000'000 * kSecond;  // some real time

// A case-sensitive disk in memory. A folder's stamp is the clock cut to the disk's tick at its
// last change, unless the folder is frozen (it keeps the stamp it has).
class FakeFolders final : public FolderOs {
 public:
  struct Folder {
    int64_t mtime = 0;
    bool frozen = false;
    std::map<std::string, PathKind> names;
  };
  int64_t clock = kT0;
  int64_t tick = 2 * kSecond;
  std::map<std::string, Folder> folders;
  int stamps = 0, lists = 0, looks = 0;

  void folder(const std::string& path) {
    folders[path].mtime = clock - clock % tick;
    const std::string parent = std::filesystem::path(path).parent_path().string();
    if (parent != path && folders.count(parent)) add(path, PathKind::Other);
  }
  void add(const std::string& path, PathKind kind = PathKind::File) {
    const std::filesystem::path p(path);
    Folder& f = folders.at(p.parent_path().string());
    f.names[p.filename().string()] = kind;
    if (!f.frozen) f.mtime = clock - clock % tick;
  }

  // Paths as the listings give them, with the separators of the host.
  static std::string key(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

  bool stamp(const std::string& folder, int64_t& ns) override {
    ++stamps;
    auto it = folders.find(key(folder));
    if (it == folders.end()) return false;
    ns = it->second.mtime;
    return true;
  }
  bool list(const std::string& folder, NameSink& into) override {
    ++lists;
    auto it = folders.find(key(folder));
    if (it == folders.end()) return false;
    for (const auto& [name, kind] : it->second.names) into.add(name, kind);
    return true;
  }
  PathKind look(const std::string& path) override {
    ++looks;
    const std::filesystem::path p(key(path));
    auto it = folders.find(p.parent_path().string());
    if (it == folders.end()) return PathKind::Missing;
    auto n = it->second.names.find(p.filename().string());
    return n == it->second.names.end() ? PathKind::Missing : n->second;
  }
  int64_t now() override { return clock; }
  // Folders held open, when the disk offers it: each a handle to the folder it was opened on.
  bool holding = false;
  std::vector<std::string> held;
  int heldStamps = 0, released = 0;
  int hold(const std::string& folder) override {
    if (!holding || folders.count(key(folder)) == 0) return -1;
    held.push_back(key(folder));
    return static_cast<int>(held.size()) - 1;
  }
  bool stampHeld(int handle, int64_t& ns) override {
    ++heldStamps;
    ns = folders.at(held.at(static_cast<size_t>(handle))).mtime;
    return true;
  }
  void release(int) override { ++released; }
};

struct Calls {
  int stamps, lists, looks;
};
Calls since(const FakeFolders& d, const Calls& before) {
  return {d.stamps - before.stamps, d.lists - before.lists, d.looks - before.looks};
}
Calls now(const FakeFolders& d) { return {d.stamps, d.lists, d.looks}; }

// Names the listing holds, as typed, in another case and cut to 8.3, cost one stamp each and
// nothing more, whatever the folder's stamp: a hit needs no second look.
TEST(FolderListings, NamesListedCostOneStampEach) {
  for (const bool rootWithoutTime : {false, true}) {
    FakeFolders d;
    d.folder("/d");
    d.folders["/d"].frozen = rootWithoutTime;
    if (rootWithoutTime) d.folders["/d"].mtime = 0;
    d.add("/d/roads");
    d.add("/d/roadside");
    d.add("/d/ROADS.HD");
    d.folder("/d/Maps");
    FolderListings folders(d);
    PathKind kind = PathKind::Unknown;
    folders.resolve("/d", "ROADS", kind);
    const struct {
      const char* name;
      const char* path;
      PathKind kind;
    } cases[] = {
        {"ROADS", "/d/roads", PathKind::File},         {"roads", "/d/roads", PathKind::File},
        {"ROADSIDE12", "/d/roadside", PathKind::File}, {"ROADS.HD", "/d/ROADS.HD", PathKind::File},
        {"maps", "/d/Maps", PathKind::Other},
    };
    for (const auto& c : cases) {
      d.clock += kSecond / 4;
      const Calls before = now(d);
      EXPECT_EQ(folders.resolve("/d", c.name, kind), c.path) << c.name;
      EXPECT_EQ(kind, c.kind) << c.name;
      const Calls cost = since(d, before);
      EXPECT_EQ(cost.stamps, 1) << c.name;
      EXPECT_EQ(cost.lists + cost.looks, 0) << c.name << (rootWithoutTime ? " (root without time)" : "");
    }
  }
}

// A name missing from a listing that is surely complete (its folder's stamp lies a tick or more
// before its reading) is looked for on the disk once under each form, and read no listing again.
TEST(FolderListings, MissesOnASureListingCostOneLookForEachForm) {
  FakeFolders d;
  d.folder("/d");
  d.add("/d/roads");
  d.clock += 10 * kSecond;
  FolderListings folders(d);
  PathKind kind = PathKind::Unknown;
  folders.resolve("/d", "ROADS", kind);
  Calls before = now(d);
  EXPECT_EQ(folders.resolve("/d", "LAKES", kind), "/d/LAKES");
  EXPECT_EQ(kind, PathKind::Missing);
  Calls cost = since(d, before);
  EXPECT_EQ(cost.stamps, 1);
  EXPECT_EQ(cost.lists, 0);
  EXPECT_EQ(cost.looks, 1);
  before = now(d);
  EXPECT_EQ(folders.resolve("/d", "LAKESIDE12.HD", kind), "/d/LAKESIDE12.HD");
  EXPECT_EQ(kind, PathKind::Missing);
  cost = since(d, before);
  EXPECT_EQ(cost.lists, 0);
  EXPECT_EQ(cost.looks, 2);  // LAKESIDE12.HD and LAKESIDE.HD

  // A disk that keeps a folder's stamp whatever comes (a file system without folder times): the
  // exact forms are found on the disk all the same.
  d.folders["/d"].frozen = true;
  d.add("/d/LAKES");
  d.add("/d/RIVERSID.HD");
  EXPECT_EQ(folders.resolve("/d", "LAKES", kind), "/d/LAKES");
  EXPECT_EQ(kind, PathKind::File);
  EXPECT_EQ(folders.resolve("/d", "RIVERSIDE1.HD", kind), "/d/RIVERSID.HD");
  EXPECT_EQ(kind, PathKind::File);
}

// Names that come after the listing was read without changing the folder's stamp are found, in
// any case and in 8.3 form, as files or as folders on the way: for each folder whose listing may
// not be complete.
TEST(FolderListings, NamesThatCameWithoutANewStampAreFound) {
  struct Folder {
    const char* what;
    std::optional<int64_t> stamp;  // the folder's stamp, when not that of its making
    int64_t listed;                // when the listing is read, from the folder's making
    int64_t created;               // when the name comes
  };
  const Folder folderCases[] = {
      {"a FAT folder changed within its tick", std::nullopt, kSecond / 2, kSecond + kSecond / 4},
      {"the root of a FAT volume, stamped 1970", 0, 60 * kSecond, 3600 * kSecond},
      {"the root of a FAT volume on Windows, stamped 1601 (held at -9e18 ns)", -9'000'000'000 * kSecond, 60 * kSecond, 3600 * kSecond},
      {"a folder stamped ahead of the clock", kT0 + 30 * kSecond, 0, 10 * kSecond},
  };
  struct Name {
    const char* created;
    bool isFolder;
    const char* asked;
    const char* path;
    PathKind kind;  // what the file test is told
  };
  const Name nameCases[] = {
      {"lakes", false, "LAKES", "/d/lakes", PathKind::File},
      {"LAKES", false, "LAKES", "/d/LAKES", PathKind::File},
      {"roadside.hd", false, "ROADSIDE12.HD", "/d/roadside.hd", PathKind::File},
      {"ROADSIDE.HD", false, "ROADSIDE12.HD", "/d/ROADSIDE.HD", PathKind::File},
      {"sub", true, "SUB\\X.HD", "/d/sub/x.hd", PathKind::File},
      {"SUB", true, "SUB", "/d/SUB", PathKind::Other},
  };
  for (const Folder& f : folderCases) {
    for (const Name& n : nameCases) {
      FakeFolders d;
      d.folder("/d");
      const int64_t made = d.clock;
      d.add("/d/roads");
      const int64_t stamp = f.stamp.value_or(d.folders["/d"].mtime);
      d.folders["/d"].mtime = stamp;
      FolderListings folders(d);
      PathKind kind = PathKind::Unknown;
      d.clock = made + f.listed;
      ASSERT_EQ(folders.resolve("/d", "ROADS", kind), "/d/roads");
      folders.resolve("/d", n.asked, kind);  // not there yet
      ASSERT_EQ(kind, PathKind::Missing);

      d.clock = made + f.created;
      if (n.isFolder) {
        d.folder(std::string("/d/") + n.created);
        d.add(std::string("/d/") + n.created + "/x.hd");
      } else {
        d.add(std::string("/d/") + n.created);
      }
      d.folders["/d"].mtime = stamp;  // the change left the folder's stamp as it was
      EXPECT_EQ(folders.resolve("/d", n.asked), n.path) << f.what << ": " << n.created;
      bool file = false;
      EXPECT_TRUE(folders.told(n.path, file)) << f.what << ": " << n.created;  // the file test needs no new look
      EXPECT_EQ(file, n.kind == PathKind::File) << f.what << ": " << n.created;
    }
  }
}

// A listing read again a tick or more after its folder's stamp is sure: later misses read no
// listing again; before that, each miss does.
TEST(FolderListings, AListingReadATickAfterTheStampIsSure) {
  FakeFolders d;
  d.folder("/d");
  d.add("/d/roads");
  d.clock += kSecond / 2;
  FolderListings folders(d);
  PathKind kind = PathKind::Unknown;
  folders.resolve("/d", "ROADS", kind);
  Calls before = now(d);
  folders.resolve("/d", "LAKES", kind);
  EXPECT_EQ(since(d, before).lists, 1);
  d.clock += kSecond;  // 1.5 s after the stamp: still within a tick
  before = now(d);
  folders.resolve("/d", "LAKES", kind);
  EXPECT_EQ(since(d, before).lists, 1);
  d.clock += kSecond;  // 2.5 s after: read again, and sure from now on
  folders.resolve("/d", "LAKES", kind);
  before = now(d);
  for (const char* name : {"LAKES", "RIVERS", "RIVERSIDE99"}) {
    folders.resolve("/d", name, kind);
    EXPECT_EQ(kind, PathKind::Missing);
  }
  EXPECT_EQ(since(d, before).lists, 0);
  EXPECT_EQ(since(d, before).looks, 4);
}

// A folder that cannot be read, or is gone, still lets the disk answer for an exact name.
TEST(FolderListings, AFolderThatCannotBeListedLeavesTheDiskToAnswer) {
  struct NoListing final : public FolderOs {
    bool stamp(const std::string&, int64_t& ns) override {
      ns = kT0;
      return true;
    }
    bool list(const std::string&, NameSink&) override { return false; }
    PathKind look(const std::string& path) override {
      return FakeFolders::key(path) == "/d/ROADS" ? PathKind::File : PathKind::Missing;
    }
    int64_t now() override { return kT0 + 100 * kSecond; }
  } disk;
  FolderListings folders(disk);
  PathKind kind = PathKind::Unknown;
  EXPECT_EQ(folders.resolve("/d", "ROADS", kind), "/d/ROADS");
  EXPECT_EQ(kind, PathKind::File);
  EXPECT_EQ(folders.resolve("/d", "LAKES", kind), "/d/LAKES");
  EXPECT_EQ(kind, PathKind::Missing);
}

// The working folder is held open from its second look on, its stamp read from it, and let go
// with the listings: a name that comes meanwhile is found all the same; other folders are looked
// at by their paths.
TEST(FolderListings, TheWorkingFolderIsHeldOpenFromItsSecondLook) {
  FakeFolders d;
  d.holding = true;
  d.folder(".");
  d.add("./roads");
  d.clock += 10 * kSecond;
  d.folder("/d");
  d.add("/d/lakes");
  d.clock += 10 * kSecond;
  {
    FolderListings folders(d);
    PathKind kind = PathKind::Unknown;
    EXPECT_EQ(folders.resolve(".", "ROADS", kind), "./roads");
    const int byPath = d.stamps;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(folders.resolve(".", "ROADS", kind), "./roads");
    EXPECT_EQ(d.stamps, byPath);  // one look by the path: the rest from the folder held
    EXPECT_EQ(d.held, std::vector<std::string>{"."});
    EXPECT_EQ(d.heldStamps, 3);
    d.add("./rivers");
    EXPECT_EQ(folders.resolve(".", "RIVERS", kind), "./rivers");
    EXPECT_EQ(kind, PathKind::File);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(folders.resolve("/d", "LAKES", kind), "/d/lakes");
    EXPECT_EQ(d.held.size(), 1u);
    EXPECT_EQ(d.released, 0);
  }
  EXPECT_EQ(d.released, 1);
}

#ifndef _WIN32
// On this machine a folder held open tells the stamp its path tells, changes included.
TEST(MachineFolders, AFolderHeldOpenTellsItsStamp) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("held-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  FolderOs& os = machineFolders();
  const int h = os.hold(dir.string());
  ASSERT_GE(h, 0);
  int64_t byPath = 0, byHandle = 0;
  ASSERT_TRUE(os.stamp(dir.string(), byPath));
  ASSERT_TRUE(os.stampHeld(h, byHandle));
  EXPECT_EQ(byHandle, byPath);
  // The stamp moves when a name comes (within the file system's time resolution).
  for (int i = 0; i < 50 && byHandle == byPath; ++i) {
    std::filesystem::remove(dir / "x");
    std::FILE* f = std::fopen((dir / "x").string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_TRUE(os.stampHeld(h, byHandle));
  }
  ASSERT_TRUE(os.stamp(dir.string(), byPath));
  EXPECT_EQ(byHandle, byPath);
  os.release(h);
  EXPECT_EQ(os.hold((dir / "x").string()), -1);  // a file is no folder
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace cat
