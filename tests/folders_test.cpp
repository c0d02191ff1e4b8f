// Folder listings on a disk whose clock the test sets: names that come without a new time stamp
// for their folder (a FAT folder changed within its two-second tick, the FAT root that has no
// time, a folder changed within a fine tick) are found all the same, names the listing holds
// cost no more than one stamp, and names a sure listing lacks no more either.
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
// Whether a name the folder may hold is first looked up on the disk as given (and then found
// under the name as asked); on Windows the listing is read first, and names come as it has them.
#ifdef _WIN32
constexpr bool kLooksFirst = false;
#else
constexpr bool kLooksFirst = true;
#endif

// A disk in memory, case-sensitive unless it folds case. A folder's stamp is the clock cut to
// the disk's tick at its last change, unless the folder is frozen (it keeps the stamp it has);
// the disk tells its tick, unless its folder times are unknown.
class FakeFolders final : public FolderOs {
 public:
  struct Folder {
    int64_t mtime = 0;
    bool frozen = false;
    std::map<std::string, PathKind> names;
  };
  int64_t clock = kT0;
  int64_t tick = 2 * kSecond;
  bool timesKnown = true;
  bool foldsCase = false;
  std::map<std::string, Folder> folders;
  int stamps = 0, lists = 0, looks = 0, tickAsks = 0;
  int64_t waited = 0;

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
  // The folder at a path, matched as the disk matches names.
  Folder* at(const std::string& path) {
    auto it = folders.find(key(path));
    if (it != folders.end()) return &it->second;
    if (foldsCase)
      for (auto& [p, f] : folders)
        if (sameIgnoringCase(p, key(path))) return &f;
    return nullptr;
  }

  bool stamp(const std::string& folder, int64_t& ns) override {
    ++stamps;
    const Folder* f = at(folder);
    if (f == nullptr) return false;
    ns = f->mtime;
    return true;
  }
  bool list(const std::string& folder, NameSink& into) override {
    ++lists;
    const Folder* f = at(folder);
    if (f == nullptr) return false;
    for (const auto& [name, kind] : f->names) into.add(name, kind);
    return true;
  }
  PathKind look(const std::string& path) override {
    ++looks;
    const std::filesystem::path p(key(path));
    const Folder* f = at(p.parent_path().string());
    if (f == nullptr) return PathKind::Missing;
    for (const auto& [name, kind] : f->names)
      if (name == p.filename().string() || (foldsCase && sameIgnoringCase(name, p.filename().string()))) return kind;
    return PathKind::Missing;
  }
  int64_t now() override { return clock; }
  int64_t stampTick(const std::string&) override {
    ++tickAsks;
    return timesKnown ? tick : 0;
  }
  void wait(int64_t ns) override {
    waited += ns;
    clock += ns;
  }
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

// A name that a sure listing lacks (its folder's stamp lies a tick or more before its reading)
// is missing without a look at the disk, in every form; a name that comes later gives the folder
// a new stamp and is found. Where the disk's folder times are unknown, a stamp proves nothing: a
// disk that keeps a folder's stamp whatever comes has the names found on the disk all the same.
TEST(FolderListings, ASureListingAnswersMissesToo) {
  FakeFolders d;
  d.folder("/d");
  d.add("/d/roads");
  d.clock += 10 * kSecond;
  FolderListings folders(d);
  PathKind kind = PathKind::Unknown;
  folders.resolve("/d", "ROADS", kind);
  for (const char* name : {"LAKES", "LAKESIDE12.HD", "lakes"}) {
    const Calls before = now(d);
    EXPECT_EQ(folders.resolve("/d", name, kind), std::string("/d/") + name);
    EXPECT_EQ(kind, PathKind::Missing) << name;
    const Calls cost = since(d, before);
    EXPECT_EQ(cost.stamps, 1) << name;
    EXPECT_EQ(cost.lists + cost.looks, 0) << name;
  }
  d.clock += kSecond;
  d.add("/d/Lakeside.hd");
  EXPECT_EQ(folders.resolve("/d", "LAKESIDE12.HD", kind), "/d/Lakeside.hd");
  EXPECT_EQ(kind, PathKind::File);

  FakeFolders untimed;
  untimed.timesKnown = false;
  untimed.folder("/d");
  untimed.add("/d/roads");
  untimed.clock += 10 * kSecond;
  FolderListings listings(untimed);
  listings.resolve("/d", "ROADS", kind);
  untimed.folders["/d"].frozen = true;
  untimed.add("/d/LAKES");
  untimed.add("/d/RIVERSID.HD");
  EXPECT_EQ(listings.resolve("/d", "LAKES", kind), "/d/LAKES");
  EXPECT_EQ(kind, PathKind::File);
  EXPECT_EQ(listings.resolve("/d", "RIVERSIDE1.HD", kind), "/d/RIVERSID.HD");
  EXPECT_EQ(kind, PathKind::File);
}

// ADD's lookup of NAME.HD right after NAME's is made at NAME's moment: the look at the folder's
// stamp that NAME's lookup made answers for it, found there or not; the lookup after it looks
// again. A share asked for after a lookup that made no look (the first of a folder, answered by
// a look at the name itself) makes its own look all the same.
TEST(FolderListings, ALookupSharedWithTheOneBeforeMakesNoLookOfItsOwn) {
  FakeFolders d;
  d.folder("/d");
  d.add("/d/ROADS.HD");
  d.clock += 10 * kSecond;
  FolderListings folders(d);
  PathKind kind = PathKind::Unknown;
  folders.resolve("/d", "ROADS.HD", kind);  // the first lookup: the name itself is looked at
  folders.shareNextLook();
  Calls before = now(d);
  EXPECT_EQ(folders.resolve("/d", "ROADS", kind), "/d/ROADS");  // no look to share: one of its own
  EXPECT_EQ(kind, PathKind::Missing);
#ifdef _WIN32  // (the Windows listings are read first: the first lookup made a look, and it is shared)
  EXPECT_EQ(since(d, before).stamps, 0);
#else
  EXPECT_EQ(since(d, before).stamps, 1);
#endif
  for (const char* second : {"ROADS.HD", "LAKES.HD"}) {
    before = now(d);
    EXPECT_EQ(folders.resolve("/d", "ROADS", kind), "/d/ROADS");
    folders.shareNextLook();
    folders.resolve("/d", second, kind);
    EXPECT_EQ(kind, std::string(second) == "ROADS.HD" ? PathKind::File : PathKind::Missing) << second;
    EXPECT_EQ(since(d, before).stamps, 1) << second;
    before = now(d);
    folders.resolve("/d", second, kind);
    EXPECT_EQ(since(d, before).stamps, 1) << second;  // the share held for one lookup
  }
  // A file that came between the two: the shared look found the folder as it was, the next finds it.
  folders.resolve("/d", "RIVERS", kind);
  d.clock += kSecond;
  d.add("/d/RIVERS.HD");
  folders.shareNextLook();
  folders.resolve("/d", "RIVERS.HD", kind);
  EXPECT_EQ(kind, PathKind::Missing);
  folders.resolve("/d", "RIVERS.HD", kind);
  EXPECT_EQ(kind, PathKind::File);
}

// Names that come after the listing was read without changing the folder's stamp are found, in
// any case and in 8.3 form, as files or as folders on the way: for each folder whose listing may
// not be complete, on a disk that keeps case (a listing read again finds them) and on one that
// folds it (the disk's own lookups find them, and no listing is read again).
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
    const char* path;        // where a disk that keeps case finds it: as the listing names it
    const char* foldedPath;  // where a disk that folds case finds it: as asked
    PathKind kind;           // what the file test is told
  };
  const Name nameCases[] = {
      {"lakes", false, "LAKES", "/d/lakes", "/d/LAKES", PathKind::File},
      {"LAKES", false, "LAKES", "/d/LAKES", "/d/LAKES", PathKind::File},
      {"roadside.hd", false, "ROADSIDE12.HD", "/d/roadside.hd", "/d/ROADSIDE.HD", PathKind::File},
      {"ROADSIDE.HD", false, "ROADSIDE12.HD", "/d/ROADSIDE.HD", "/d/ROADSIDE.HD", PathKind::File},
      {"sub", true, "SUB\\X.HD", "/d/sub/x.hd", "/d/SUB/X.HD", PathKind::File},
      {"SUB", true, "SUB", "/d/SUB", "/d/SUB", PathKind::Other},
  };
  for (const bool folds : {false, true}) {
    for (const Folder& f : folderCases) {
      for (const Name& n : nameCases) {
        const std::string what = std::string(folds ? "folding case, " : "keeping case, ") + f.what + ": " + n.created;
        FakeFolders d;
        d.foldsCase = folds;
        d.folder("/d");
        const int64_t made = d.clock;
        d.add("/d/roads");
        const int64_t stamp = f.stamp.value_or(d.folders["/d"].mtime);
        d.folders["/d"].mtime = stamp;
        FolderListings folders(d);
        PathKind kind = PathKind::Unknown;
        d.clock = made + f.listed;
        ASSERT_EQ(folders.resolve("/d", "ROADS", kind), folds && kLooksFirst ? "/d/ROADS" : "/d/roads") << what;
        folders.resolve("/d", "LAKES", kind);  // the folder listed
        folders.resolve("/d", n.asked, kind);  // not there yet
        ASSERT_EQ(kind, PathKind::Missing) << what;

        d.clock = made + f.created;
        if (n.isFolder) {
          d.folder(std::string("/d/") + n.created);
          d.add(std::string("/d/") + n.created + "/x.hd");
        } else {
          d.add(std::string("/d/") + n.created);
        }
        d.folders["/d"].mtime = stamp;  // the change left the folder's stamp as it was
        const int lists = d.lists;
        // On Windows a folder that no listing holds yet is listed for the names as it has them:
        // the new folder's name is the disk's answer, the name in it the one its listing holds.
        const bool listsNewFolder = folds && !kLooksFirst && std::string(n.asked).find('\\') != std::string::npos;
        const char* path = listsNewFolder ? "/d/SUB/x.hd" : folds ? n.foldedPath : n.path;
        EXPECT_EQ(folders.resolve("/d", n.asked), path) << what;
        bool file = false;
        EXPECT_TRUE(folders.told(path, file)) << what;  // the file test needs no new look
        EXPECT_EQ(file, n.kind == PathKind::File) << what;
        if (folds) {
          EXPECT_EQ(d.lists, lists + (listsNewFolder ? 1 : 0)) << what;  // no listing read again for it
        }
      }
    }
  }
}

// On a disk that keeps case, a miss on a listing read within a tick too long to wait for (FAT's)
// reads the listing again; once read a tick or more after its folder's stamp, the listing is sure
// and later misses read no listing and look at no name.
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
  EXPECT_EQ(since(d, before).looks, 0);
  EXPECT_EQ(d.waited, 0);
}

// On a disk that keeps case and stamps in fine ticks (Linux's coarse clock, before stamps turned
// fine once looked at), a miss on a listing read within the tick waits out the rest of it and
// reads the listing again: a name that came meanwhile in another case, without a new stamp, is
// found, and later misses cost no listing and no look. A stamp of whole seconds may come from a
// file system that keeps seconds only: FAT's tick holds for it, too long to wait for.
TEST(FolderListings, AFineTickIsWaitedOutBeforeAMissCounts) {
  constexpr int64_t kMs = 1'000'000;
  FakeFolders d;
  d.tick = 4 * kMs;
  d.clock += 124 * kMs;
  d.folder("/d");
  d.add("/d/roads");
  d.clock += kMs;
  FolderListings folders(d);
  PathKind kind = PathKind::Unknown;
  EXPECT_EQ(folders.resolve("/d", "ROADS", kind), "/d/roads");
  d.clock += kMs;
  d.add("/d/lakes");  // in the stamp's tick: the stamp stays
  Calls before = now(d);
  EXPECT_EQ(folders.resolve("/d", "LAKES", kind), "/d/lakes");
  EXPECT_EQ(d.waited, 2 * kMs);
  EXPECT_EQ(since(d, before).lists, 1);
  before = now(d);
  for (const char* name : {"RIVERS", "RIVERSIDE12"}) {
    folders.resolve("/d", name, kind);
    EXPECT_EQ(kind, PathKind::Missing);
  }
  EXPECT_EQ(since(d, before).lists + since(d, before).looks, 0);

  FakeFolders whole;
  whole.tick = 4 * kMs;  // the clock stands at a whole second
  whole.folder("/d");
  whole.add("/d/roads");
  whole.clock += kMs;
  FolderListings seconds(whole);
  seconds.resolve("/d", "ROADS", kind);
  before = now(whole);
  seconds.resolve("/d", "LAKES", kind);
  EXPECT_EQ(kind, PathKind::Missing);
  EXPECT_EQ(whole.waited, 0);
  EXPECT_EQ(since(whole, before).lists, 1);
}

// A folder that folds case is told so once, by one look that changes nothing; its tick is asked
// once. Its disk's answer is final: a miss costs one look for each form and reads no listing;
// from a tick after the stamp on, a name the disk told missing is missing until the stamp moves.
// Where no listing is held (the program changed the folder), a miss reads none.
TEST(FolderListings, AFolderThatFoldsCaseIsToldOnce) {
  FakeFolders d;
  d.foldsCase = true;
  d.folder("/d");
  d.add("/d/ROADS");
  d.add("/d/Maps.hd");
  d.clock += kSecond / 2;
  FolderListings folders(d);
  PathKind kind = PathKind::Unknown;
  // As the disk found it (on Windows, as the folder lists it).
  EXPECT_EQ(folders.resolve("/d", "maps.HD", kind), kLooksFirst ? "/d/maps.HD" : "/d/Maps.hd");
  folders.resolve("/d", "LAKES", kind);  // the folder listed, and told
  for (const char* name : {"LAKES", "RIVERS", "LAKES"}) {  // within the tick
    const Calls before = now(d);
    folders.resolve("/d", name, kind);
    EXPECT_EQ(kind, PathKind::Missing);
    EXPECT_EQ(since(d, before).looks, 1) << name;
    EXPECT_EQ(since(d, before).lists, 0) << name;
  }
  Calls before = now(d);
  folders.resolve("/d", "RIVERSIDE12", kind);
  EXPECT_EQ(since(d, before).looks, 2);  // RIVERSIDE12 and RIVERSID
  d.clock += 2 * kSecond;  // settled
  for (const int looks : {1, 0, 0}) {
    before = now(d);
    folders.resolve("/d", "LAKES", kind);
    EXPECT_EQ(kind, PathKind::Missing);
    EXPECT_EQ(since(d, before).looks, looks);
  }
  d.add("/d/lakes");  // a new stamp
  EXPECT_EQ(folders.resolve("/d", "LAKES", kind), "/d/lakes");
  EXPECT_EQ(kind, PathKind::File);
#ifndef _WIN32  // (the Windows listings are read first, for the names as the folder has them)
  folders.changed("/d/NEW");
  before = now(d);
  EXPECT_EQ(folders.resolve("/d", "RIVERSIDE12", kind), "/d/RIVERSIDE12");
  EXPECT_EQ(kind, PathKind::Missing);
  EXPECT_EQ(since(d, before).looks, 2);
  EXPECT_EQ(since(d, before).lists, 0);
#endif
  EXPECT_EQ(d.tickAsks, 1);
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

// On this machine the tick told for a folder holds: a name that comes at least the tick after
// the folder's stamp, as now() tells the time, gives the folder a new stamp.
TEST(MachineFolders, TheTickOfAFolderHolds) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tick-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  FolderOs& os = machineFolders();
  const int64_t tick = os.stampTick(dir.string());
  if (tick == 0 || tick > FolderListings::kLongestWait) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "the folder times of " << dir << " are not kept in a short known tick";
  }
  for (int i = 0; i < 200; ++i) {
    int64_t before = 0, after = 0;
    ASSERT_TRUE(os.stamp(dir.string(), before));
    if (const int64_t left = before + tick - os.now(); left > 0) os.wait(left);
    std::FILE* f = std::fopen((dir / std::to_string(i)).string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_TRUE(os.stamp(dir.string(), after));
    EXPECT_NE(after, before) << "name " << i << ", tick " << tick << " ns";
  }
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace cat
