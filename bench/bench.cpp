// The benchmark: whole piped sessions of catmnt (and runs of catsuite's reports) against the C
// floor programs, run side by side in one run (these machines are shared and noisy: only ratios
// mean anything), on projects that catsuite builds. Checks that each floor leaves the same
// project file and the same console bytes as catmnt, prints every row with its ratio, target and
// peak RSS, and then exits 1 when any row is off its target.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/format.h"

namespace fs = std::filesystem;

namespace {

std::string build;  // the folder of catmnt, catsuite and the floors
std::string work;   // where the projects are made

std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}
void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

void sh(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "bench: failed: %s\n", cmd.c_str());
    std::exit(2);
  }
}

struct Run {
  double seconds = 0;
  long rssKb = 0;
  bool stopped = false;  // killed at the limit of CPU time
};

// The CPU seconds a session may take (BENCH_LIMIT): a program that takes longer is stopped and
// its row reported as over the limit.
int cpuLimit = 60;

// One whole session: the program in the folder with its arguments, standard input from the
// script, standard output to a file.
struct Exit {
  double seconds = 0;
  long rssKb = 0;
  int status = 0;  // the exit status, or -1 when it did not exit
};
Exit spawn(const std::vector<std::string>& argv, const std::string& dir, const std::string& script, const std::string& out) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const struct rlimit cpu{static_cast<rlim_t>(cpuLimit), static_cast<rlim_t>(cpuLimit) + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    const int in = ::open(script.c_str(), O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage ru{};
  ::wait4(pid, &status, 0, &ru);
  const auto end = std::chrono::steady_clock::now();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU ? -2 : -1;
  return {std::chrono::duration<double>(end - start).count(), ru.ru_maxrss, code};
}

// The sessions are started by a small process forked at the very start: a child counts the
// pages of the process it was forked from until its exec, and this one stays small.
int toSpawner = -1, fromSpawner = -1;

void startSpawner() {
  int req[2], rep[2];  // not inherited by the sessions, nor by a FUSE daemon that outlives the runner
  if (::pipe2(req, O_CLOEXEC) != 0 || ::pipe2(rep, O_CLOEXEC) != 0) std::exit(2);
  if (::fork() == 0) {
    ::close(req[1]);
    ::close(rep[0]);
    FILE* in = ::fdopen(req[0], "r");
    char line[16384];
    while (std::fgets(line, sizeof line, in) != nullptr) {
      // dir, script, out, then the program and its arguments, separated by tabs
      std::string l(line);
      l.pop_back();
      std::vector<std::string> f;
      for (size_t at = 0;;) {
        const size_t tab = l.find('\t', at);
        f.push_back(l.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
      }
      const Exit r = spawn(std::vector<std::string>(f.begin() + 3, f.end()), f[0], f[1], f[2]);
      char answer[80];
      const int n = std::snprintf(answer, sizeof answer, "%.9f %ld %d\n", r.seconds, r.rssKb, r.status);
      if (::write(rep[1], answer, static_cast<size_t>(n)) != n) ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(req[0]);
  ::close(rep[1]);
  toSpawner = req[1];
  fromSpawner = rep[0];
}

Run session(const std::vector<std::string>& argv, const std::string& dir, const std::string& script, const std::string& out,
            int status) {
  std::string req = dir + "\t" + script + "\t" + out;
  for (const std::string& a : argv) req += "\t" + a;
  req += "\n";
  if (::write(toSpawner, req.data(), req.size()) != static_cast<ssize_t>(req.size())) std::exit(2);
  std::string answer;
  char c;
  while (::read(fromSpawner, &c, 1) == 1 && c != '\n') answer += c;
  Run r;
  int got = -1;
  std::sscanf(answer.c_str(), "%lf %ld %d", &r.seconds, &r.rssKb, &got);
  if (got == -2) {
    r.stopped = true;
  } else if (got != status) {
    std::fprintf(stderr, "bench: %s ended with status %d in %s\n", argv[0].c_str(), got, dir.c_str());
    std::exit(2);
  }
  return r;
}

struct Workload {
  std::string name;
  std::string dir;
  std::string floor;
  std::string script;
  std::string projectBefore;  // a copy of the project file each run starts from; empty: an empty file
  double target;              // catmnt / floor
  std::string program = "catmnt";   // what is measured against the floor (in the build folder)
  std::vector<std::string> args{};  // arguments of both
  int status = 0;                   // the exit status both give
  long rssLimitKb = 6 * 1024;       // the measured program's peak RSS stays below; 0: no limit
  int repeat = 1;                   // sessions timed together as one sample (one-shot commands)
  bool justChanged = false;         // the folder is changed right before each session
  bool settled = false;             // the folder is left unchanged for a while before each session
  bool consoleOnly = false;         // the project files are not compared (a volume that misplaces writes)
  // What the floor runs when it is not the same as the measured program's run: its arguments and
  // its standard input (a catsuite command against a catmnt session that does the same work).
  std::vector<std::string> floorArgs{};
  bool ownFloorArgs = false;  // floorArgs hold the floor's (else it takes args)
  std::string floorScript{};
  bool filesOnly = false;    // the programs' outputs are not compared (they say it differently)
  bool compared = true;      // false: the floor does other work of the same cost; nothing compared
  bool inPlace = false;      // the project file is rewritten in place, its length kept (see fatReset)
};

struct Result {
  double catmnt = 0, floor = 0;
  long rss = 0, floorRss = 0;
  bool same = true;
  bool stopped = false;  // a program went over the CPU limit
  int runs = 0;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Nanoseconds since 1970 by the clock that stamps the files.
int64_t realNow() {
  struct timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Waits until the folder's stamp lies more than FAT's two-second tick (and a FAT driver's rounding
// up) in the past.
void settle(const std::string& dir) {
  constexpr int64_t kQuiet = 4'500'000'000;
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0) return;
  const int64_t stamp = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  const int64_t left = stamp + kQuiet - realNow();
  if (left > 0) {
    const struct timespec t{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    ::nanosleep(&t, nullptr);
  }
}

// The project file rewritten in place with the bytes given, its length kept: no truncation and no
// new file (fusefat 0.1a fails writes to a file truncated from more than one cluster, and a new
// file moves the folder's stamp, which a settled folder must keep). A file of another length is
// made anew (before the first session only: the project files of the FAT rows are made at the
// length that the sessions leave them).
void rewriteInPlace(const std::string& path, const std::string& from) {
  const std::string bytes = readAll(from);
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) != bytes.size()) {
    fs::remove(path);
    writeAll(path, bytes);
    return;
  }
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    std::fprintf(stderr, "bench: cannot rewrite %s in place\n", path.c_str());
    std::exit(2);
  }
  ::close(fd);
}

Result measure(const Workload& w, int runs) {
  const std::string project = w.dir + "/PROJ.DT";
  auto reset = [&]() {
    if (w.inPlace) {
      rewriteInPlace(project, w.projectBefore);
    } else if (w.projectBefore.empty()) {
      writeAll(project, "");
    } else {
      std::error_code failed;  // (FUSE's fusefat copies no file range)
      fs::copy_file(w.projectBefore, project, fs::copy_options::overwrite_existing, failed);
      if (failed) writeAll(project, readAll(w.projectBefore));
    }
    // On the disk before the session starts, so that its syncs write only what it wrote.
    const int fd = ::open(project.c_str(), O_RDONLY);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
    if (w.justChanged) {  // as a script that has just written a file there, or a run that removed CMDLINE
      writeAll(w.dir + "/WRITTEN.TMP", "");
      fs::remove(w.dir + "/WRITTEN.TMP");
    }
    if (w.settled) settle(w.dir);
  };
  auto argv = [&](const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> a{build + "/" + program};
    a.insert(a.end(), args.begin(), args.end());
    return a;
  };
  const auto mine = argv(w.program, w.args), floor = argv(w.floor, w.ownFloorArgs ? w.floorArgs : w.args);
  // One sample: the workload's sessions one after another, each from the same project file.
  auto sample = [&](const std::vector<std::string>& program, const std::string& out) {
    Run total;
    const std::string& input = &program == &floor && !w.floorScript.empty() ? w.floorScript : w.script;
    for (int k = 0; k < w.repeat; ++k) {
      reset();
      const Run r = session(program, w.dir, input, out, w.status);
      total.seconds += r.seconds;
      total.rssKb = std::max(total.rssKb, r.rssKb);
      total.stopped = total.stopped || r.stopped;
      if (r.stopped) break;
    }
    return total;
  };
  std::vector<double> a, b;
  Result r;
  // A first run of each warms the page cache; its files are the ones compared.
  const Run first = sample(mine, work + "/out-catmnt");
  writeAll(work + "/file-catmnt", readAll(project));
  const Run firstFloor = sample(floor, work + "/out-floor");
  // Compared one file at a time, so that the benchmark itself stays small in memory: a child
  // that it starts counts its pages until the exec.
  r.same = !w.compared || w.consoleOnly || readAll(project) == readAll(work + "/file-catmnt");
  r.same = r.same && (!w.compared || w.filesOnly || readAll(work + "/out-catmnt") == readAll(work + "/out-floor"));
  r.rss = first.rssKb;
  r.floorRss = firstFloor.rssKb;
  if (first.stopped || firstFloor.stopped) {  // no runs: the row is over the limit
    r.stopped = true;
    r.same = false;
    r.catmnt = first.seconds;
    r.floor = firstFloor.seconds;
    return r;
  }
  // A program that takes long gets fewer runs: about 30 s for the row. One that takes a few
  // milliseconds gets more, up to 51, so that its median stands above the machine's noise.
  const double pair = std::max(first.seconds + firstFloor.seconds, 1e-9);
  r.runs = std::max(1, std::min(runs, static_cast<int>(30 / pair)));
  if (pair < 0.1) r.runs = std::max(r.runs, std::min(51, static_cast<int>(2 / pair)));
  for (int i = 0; i < r.runs; ++i) {
    // Side by side, in turns, so that the machine's load falls on both alike.
    for (int k = 0; k < 2; ++k) {
      const bool catmntFirst = (i + k) % 2 == 0;
      const Run run = catmntFirst ? sample(mine, work + "/out-catmnt") : sample(floor, work + "/out-floor");
      (catmntFirst ? a : b).push_back(run.seconds);
      long& rss = catmntFirst ? r.rss : r.floorRss;
      rss = std::max(rss, run.rssKb);
    }
  }
  r.catmnt = median(a);
  r.floor = median(b);
  return r;
}

std::string script(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// A project folder made by catsuite, with a healthy auxiliary file.
std::string project(const std::string& name) {
  const std::string dir = work + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  sh(build + "/catsuite -C " + dir + " open PROJ.DT");
  writeAll(dir + "/PROJ.AX", std::string(512, '\0'));
  return dir;
}

// The 512 bytes of a map header with the type and sizes given.
std::string mapHeader(int type, int items, int subj) {
  uint8_t h[MAP_HEADER_BYTES] = {};
  le16_put(h + MAP_TYPE_OFF, static_cast<int16_t>(type));
  le16_put(h + MAP_ITEMS_OFF, static_cast<int16_t>(items));
  le16_put(h + MAP_SUBJ_OFF, static_cast<int16_t>(subj));
  return std::string(reinterpret_cast<const char*>(h), sizeof h);
}

// COUNT map files N0000000.HD, N0000001.HD, ... and the script that adds them as typed without
// the extension.
void hdMaps(const std::string& dir, int count, const std::string& scriptFile) {
  std::vector<std::string> adds;
  char n[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(n, sizeof n, "N%07d", i);
    writeAll(dir + "/" + n + ".HD", mapHeader(2 + i % 3, 40, 3));
    adds.push_back(std::string("2 ") + n);
  }
  adds.push_back("1");
  writeAll(scriptFile, script(adds));
}

// The map files N0000000.HD, N0000001.HD, ... written straight into a FAT16 image that mkfs.vfat
// made (one sector a cluster, room for 4,096 names in the root): COUNT in the root folder and
// COUNT in a folder SUB, all stamped long ago (through a mounted volume, fusefat takes minutes for
// a thousand new files).
bool fatWithMaps(const std::string& image, int count) {
  std::string img = readAll(image);
  auto u16 = [&img](size_t at) { return static_cast<size_t>(static_cast<uint8_t>(img[at]) | static_cast<uint8_t>(img[at + 1]) << 8); };
  auto put16 = [&img](size_t at, size_t v) {
    img[at] = static_cast<char>(v & 0xFF);
    img[at + 1] = static_cast<char>(v >> 8 & 0xFF);
  };
  const size_t sector = u16(11), perCluster = static_cast<uint8_t>(img[13]), fats = static_cast<uint8_t>(img[16]);
  const size_t fatAt = u16(14) * sector, fatBytes = u16(22) * sector, rootAt = fatAt + fats * fatBytes;
  const size_t rootEntries = u16(17), dataAt = rootAt + (rootEntries * 32 + sector - 1) / sector * sector;
  const size_t cluster = sector * perCluster;
  if (sector == 0 || fatBytes == 0 || rootEntries < static_cast<size_t>(count) + 8) return false;
  size_t next = 2;  // the next free cluster: mkfs.vfat leaves them all free
  auto chain = [&](size_t bytes) {  // clusters for so many bytes, one after another, chained
    const size_t first = next, n = std::max<size_t>(1, (bytes + cluster - 1) / cluster);
    for (size_t k = 0; k < n; ++k, ++next)
      for (size_t f = 0; f < fats; ++f) put16(fatAt + f * fatBytes + 2 * next, k + 1 < n ? next + 1 : 0xFFFF);
    return first;
  };
  auto at = [&](size_t c) { return dataAt + (c - 2) * cluster; };
  auto entry = [&](size_t where, const std::string& name83, uint8_t attr, size_t first, size_t size) {
    // The name as its 8 and 3 characters, blank-padded ("." and ".." as they are).
    const size_t dot = name83 == "." || name83 == ".." ? std::string::npos : name83.find('.');
    std::string n = name83.substr(0, dot);
    n.resize(8, ' ');
    n += dot == std::string::npos ? std::string() : name83.substr(dot + 1);
    n.resize(11, ' ');
    img.replace(where, 11, n);
    img[where + 11] = static_cast<char>(attr);
    const size_t date = (2020 - 1980) << 9 | 1 << 5 | 1, time = 12 << 11;  // 2020-01-01 12:00
    for (const size_t t : {14, 22}) put16(where + t, time);
    for (const size_t d : {16, 18, 24}) put16(where + d, date);
    put16(where + 26, first);
    put16(where + 28, size & 0xFFFF);
    put16(where + 30, size >> 16);
  };
  size_t rootFree = rootAt;
  while (img[rootFree] != 0) rootFree += 32;  // past a volume label
  char name[16];
  // SUB, then the maps of the root, then SUB's.
  const size_t subBytes = (static_cast<size_t>(count) + 2) * 32, sub = chain(subBytes);
  entry(rootFree, "SUB", 0x10, sub, 0);
  rootFree += 32;
  if (next + 2 * static_cast<size_t>(count) >= fatBytes / 2 || at(next + 2 * count) + cluster > img.size()) return false;
  size_t subFree = at(sub);
  entry(subFree, ".", 0x10, sub, 0);
  entry(subFree + 32, "..", 0x10, 0, 0);
  subFree += 64;
  for (const bool inSub : {false, true}) {
    for (int i = 0; i < count; ++i) {
      std::snprintf(name, sizeof name, "N%07d.HD", i);
      const std::string bytes = mapHeader(2 + i % 3, 40, 3);
      const size_t c = chain(bytes.size());
      img.replace(at(c), bytes.size(), bytes);
      size_t& free = inSub ? subFree : rootFree;
      entry(free, name, 0x20, c, bytes.size());
      free += 32;
    }
  }
  writeAll(image, img);
  return true;
}

// A FAT volume for the rows on FAT: an image made with mkfs.vfat and filled by fatWithMaps,
// mounted by the kernel's vfat driver or else through FUSE (fusefat), and let go at the end.
struct FatVolume {
  std::string image, mount, how;  // how: empty when it could not be mounted
  bool fuse = false;
};
std::vector<FatVolume> fatVolumes;
void unmountFat() {
  for (const FatVolume& v : fatVolumes) {
    if (v.how.empty()) continue;
    const std::string cmd = v.fuse ? "fusermount -u " + v.mount + " 2>/dev/null || fusermount3 -u " + v.mount + " 2>/dev/null"
                                   : "umount " + v.mount + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0 && std::system(("umount -l " + v.mount + " 2>/dev/null").c_str()) != 0)
      std::fprintf(stderr, "bench: could not unmount %s\n", v.mount.c_str());
  }
}
// The volume mounted, or why not.
FatVolume mountFat(const std::string& name, int maps, std::string& why) {
  FatVolume v{work + "/" + name + ".img", work + "/" + name, "", false};
  std::system(("mountpoint -q " + v.mount + " && (fusermount -u " + v.mount + " 2>/dev/null || umount " + v.mount +
               ")").c_str());  // left by an earlier run
  fs::remove_all(v.mount);
  fs::create_directories(v.mount);
  const std::string mkfs = "PATH=$PATH:/sbin:/usr/sbin; command -v mkfs.vfat >/dev/null && rm -f " + v.image +
                           " && truncate -s 16M " + v.image + " && mkfs.vfat -F 16 -s 1 -r 4096 " + v.image + " >/dev/null";
  if (std::system(mkfs.c_str()) != 0) {
    why = "no mkfs.vfat (Debian package dosfstools)";
    return v;
  }
  if (!fatWithMaps(v.image, maps)) {
    why = "the FAT image made by mkfs.vfat has no room for the maps";
    return v;
  }
  if (::geteuid() == 0 && std::system(("mount -t vfat -o loop " + v.image + " " + v.mount + " 2>/dev/null").c_str()) == 0) {
    v.how = "the kernel's vfat driver";
  } else if (std::system(("command -v fusefat >/dev/null && [ -e /dev/fuse ] && fusefat -o rw+ " + v.image + " " +
                          v.mount + " >/dev/null 2>&1 && mountpoint -q " + v.mount).c_str()) == 0) {
    v.how = "FUSE (fusefat)";
    v.fuse = true;
  } else {
    why = "no FAT volume can be mounted here (no vfat driver or no root; no fusefat or /dev/fuse)";
  }
  return v;
}

// A folder of map files for the catalog that `catsuite catalog` writes: each entry's file with
// the header words that agree with it, except that every 5th is stored in lower case, every 7th
// as NAME.HD and every 997th gives another subject count; three map files the catalog does not
// list and a file that is no map lie beside them.
void mapFilesFor(const std::string& dir, int maps) {
  const auto header = mapHeader;
  char n[32];
  for (int i = 0; i < maps; ++i) {
    std::snprintf(n, sizeof n, i % 5 == 0 ? "m%05d" : "M%05d", i);
    std::string name = n;
    if (i % 7 == 0) name += i % 5 == 0 ? ".hd" : ".HD";
    const int type = MAP_TYPE_FIRST + i % MAP_TYPE_LAST, grid = map_type_grid(type);
    writeAll(dir + "/" + name, header(type, grid ? 0 : i % 1000, i % 997 == 0 ? 4 : 3));
  }
  writeAll(dir + "/EXTRA1", header(2, 5, 1));
  writeAll(dir + "/EXTRA2.HD", header(3, 5, 1));
  writeAll(dir + "/extra3", header(4, 5, 1));
  writeAll(dir + "/NOTES.TXT", "not a map\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench BUILD_DIR [RUNS]\n");
    return 2;
  }
  startSpawner();
  build = fs::absolute(argv[1]).string();
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (const char* l = std::getenv("BENCH_LIMIT"); l != nullptr && std::atoi(l) > 0) cpuLimit = std::atoi(l);
  work = build + "/bench-work";
  fs::create_directories(work);

  std::printf("making the projects (catsuite) ...\n");
  std::fflush(stdout);
  const int imports = 30000, maps = DIR_MAX_MAPS;
  char n[32];
  {
    std::vector<std::string> adds;
    for (int i = 0; i < imports; ++i) {
      std::snprintf(n, sizeof n, "2 N%07d", i);
      adds.push_back(n);
    }
    adds.push_back("1");
    writeAll(work + "/import.txt", script(adds));
  }
  const std::string exact = project("import-exact"), lower = project("import-lower"), big = project("catalog");
  sh(build + "/catsuite -C " + exact + " maps N " + std::to_string(imports));
  sh(build + "/catsuite -C " + lower + " maps N " + std::to_string(imports) + " --lower");
  sh(build + "/catsuite -C " + big + " catalog PROJ.DT " + std::to_string(maps) + " --force");  // over the empty one of open
  const std::string catalog = work + "/catalog.dt";
  fs::copy_file(big + "/PROJ.DT", catalog, fs::copy_options::overwrite_existing);
  writeAll(work + "/list.txt", "4\n1\n");
  writeAll(work + "/delete.txt", "5 M00000\n1\n");
  {
    std::mt19937 rng(11);
    std::vector<std::string> finds;
    for (int i = 0; i < 10000; ++i) {
      const unsigned k = rng() % maps;
      std::snprintf(n, sizeof n, rng() % 10 == 0 ? "3 X%05u" : "3 M%05u", k);  // one in ten is missing
      finds.push_back(n);
    }
    finds.push_back("1");
    writeAll(work + "/find.txt", script(finds));
  }
  // One command a process, on catalogs of three sizes: the first map, the last, a new one.
  struct Size {
    int maps;
    std::string label, dir, catalog;
    std::string addCatalog;  // what ADD starts from: at 32,766 the catalog is full, so one map fewer
  };
  std::vector<Size> sizes{{15, "15", "", "", ""}, {1000, "1,000", "", "", ""}, {maps, "32,766", big, catalog, ""}};
  writeAll(work + "/first.txt", "3 M00000\n1\n");
  writeAll(work + "/add.txt", "2 NEWMAP\n1\n");
  for (Size& z : sizes) {
    if (z.dir.empty()) {
      z.dir = project("catalog-" + std::to_string(z.maps));
      sh(build + "/catsuite -C " + z.dir + " catalog PROJ.DT " + std::to_string(z.maps) + " --force");
      z.catalog = work + "/catalog-" + std::to_string(z.maps) + ".dt";
      fs::copy_file(z.dir + "/PROJ.DT", z.catalog, fs::copy_options::overwrite_existing);
    }
    z.addCatalog = z.catalog;
    if (z.maps == maps) {
      const std::string full = z.dir + "/PROJ.DT";
      sh(build + "/catsuite -C " + z.dir + " catalog PROJ.DT " + std::to_string(maps - 1) + " --force");
      z.addCatalog = work + "/catalog-" + std::to_string(maps - 1) + ".dt";
      fs::copy_file(full, z.addCatalog, fs::copy_options::overwrite_existing);
      fs::copy_file(z.catalog, full, fs::copy_options::overwrite_existing);
    }
    sh(build + "/catsuite -C " + z.dir + " map NEWMAP --type 2 --items 5 --subj 1");
    std::snprintf(n, sizeof n, "3 M%05d\n1\n", z.maps - 1);
    writeAll(work + "/last-" + std::to_string(z.maps) + ".txt", n);
  }
  // The tools' reports on a catalog with all its map files.
  const std::string tools = project("tools");
  sh(build + "/catsuite -C " + tools + " catalog PROJ.DT " + std::to_string(maps) + " --force");
  const std::string toolsCatalog = work + "/tools.dt";
  fs::copy_file(tools + "/PROJ.DT", toolsCatalog, fs::copy_options::overwrite_existing);
  mapFilesFor(tools, maps);
  writeAll(work + "/none.txt", "");

  std::vector<Workload> loads{
      {"import of 30,000 new maps", exact, "floor_import", work + "/import.txt", "", 1.5},
      {"import, map files in lower case", lower, "floor_import", work + "/import.txt", "", 2.0},
      {"LIST of 32,766 maps", big, "floor_list", work + "/list.txt", catalog, 1.2},
      {"10,000 FINDs in 32,766 maps", big, "floor_find", work + "/find.txt", catalog, 1.5},
      {"DELETE of the first of 32,766", big, "floor_delete", work + "/delete.txt", catalog, 1.1},
  };
  const int oneShots = 20;  // sessions a sample
  for (const Size& z : sizes) {
    const std::string last = work + "/last-" + std::to_string(z.maps) + ".txt";
    loads.push_back({"one-shot FIND first, " + z.label, z.dir, "floor_find", work + "/first.txt", z.catalog, 1.3});
    loads.back().repeat = oneShots;
    loads.push_back({"one-shot FIND last, " + z.label, z.dir, "floor_find", last, z.catalog, 1.3});
    loads.back().repeat = oneShots;
    loads.push_back({"one-shot ADD, " + (z.maps == maps ? "32,765 + 1" : z.label), z.dir, "floor_import",
                     work + "/add.txt", z.addCatalog, 1.3});
    loads.back().repeat = oneShots;
    loads.push_back({"one-shot LIST, " + z.label, z.dir, "floor_list", work + "/list.txt", z.catalog, 1.3});
    loads.back().repeat = oneShots;
  }
  // check finds the 33 headers that disagree and the three map files not listed: exit status 1
  loads.push_back({"catsuite check, 32,766 with files", tools, "floor_check", work + "/none.txt", toolsCatalog, 2.0,
                   "catsuite", {"check", "PROJ.DT"}, 1, 0});
  loads.push_back({"catsuite dump --json, 32,766", tools, "floor_dump", work + "/none.txt", toolsCatalog, 2.0, "catsuite",
                   {"dump", "--json", "PROJ.DT"}, 0, 16 * 1024});
  loads.push_back({"catsuite dump --csv, 32,766", tools, "floor_dump", work + "/none.txt", toolsCatalog, 2.0, "catsuite",
                   {"dump", "--csv", "PROJ.DT"}, 0, 16 * 1024});

  const char* only = std::getenv("BENCH_ONLY");  // rows whose name holds this text; all when unset
  auto wanted = [only](const std::string& row) { return only == nullptr || row.find(only) != std::string::npos; };

  // catsuite add --all of the 30,000 maps of the import, against the piped import of the same
  // maps: the same catalog byte for byte (the lines they print differ).
  loads.push_back({"catsuite add --all, 30,000 (vs the import)", exact, "catmnt", work + "/none.txt", "", 1.3, "catsuite",
                   {"add", "PROJ.DT", "--all"}, 0, 64 * 1024});
  loads.back().ownFloorArgs = true;
  loads.back().floorScript = work + "/import.txt";
  loads.back().filesOnly = true;
  // catsuite remove --missing of 1,000 entries of 10,000 (every tenth, the first among them: the
  // pass runs over the whole catalog), against one DELETE of the first entry of the same catalog.
  if (wanted("catsuite remove --missing")) {
    const std::string dir = project("remove-missing");
    sh(build + "/catsuite -C " + dir + " catalog PROJ.DT 10000 --force");
    for (int i = 0; i < 10000; ++i) {
      if (i % 10 == 0) continue;
      std::snprintf(n, sizeof n, "M%05d", i);
      writeAll(dir + "/" + n, mapHeader(MAP_TYPE_FIRST + i % MAP_TYPE_LAST, 5, 3));
    }
    const std::string before = work + "/remove-missing.dt";
    fs::copy_file(dir + "/PROJ.DT", before, fs::copy_options::overwrite_existing);
    loads.push_back({"catsuite remove --missing 1,000 of 10,000", dir, "floor_delete", work + "/none.txt", before, 2.0,
                     "catsuite", {"remove", "PROJ.DT", "--missing"}, 0, 64 * 1024});
    loads.back().ownFloorArgs = true;
    loads.back().floorScript = work + "/delete.txt";
    loads.back().compared = false;
  }

  // A folder changed right before each session: a script that has just written its map files, a
  // run of catmnt per command (each removing CMDLINE).
  if (wanted("import .HD of 3,000, just written")) {
    const std::string dir = project("fresh-import");
    hdMaps(dir, 3000, work + "/import-hd-3000.txt");
    loads.push_back({"import .HD of 3,000, just written", dir, "floor_import_listed", work + "/import-hd-3000.txt", "", 1.3});
    loads.back().justChanged = true;
  }
  const std::string freshRows[] = {"one-shot FIND first, 32,766 just changed", "one-shot ADD, 32,765 + 1 just changed",
                                   "one-shot ADD .HD, 32,765 + 1 just changed"};
  if (wanted(freshRows[0]) || wanted(freshRows[1]) || wanted(freshRows[2])) {
    const std::string dir = project("fresh-32766");
    mapFilesFor(dir, maps);
    sh(build + "/catsuite -C " + dir + " map NEWMAP --type 2 --items 5 --subj 1");
    sh(build + "/catsuite -C " + dir + " map NEWHD.HD --type 3 --items 6 --subj 2");
    writeAll(work + "/add-hd.txt", "2 NEWHD\n1\n");
    const Size& z = sizes.back();
    const std::pair<std::string, std::string> runsOf[] = {{work + "/first.txt", z.catalog},
                                                          {work + "/add.txt", z.addCatalog},
                                                          {work + "/add-hd.txt", z.addCatalog}};
    for (int k = 0; k < 3; ++k) {
      if (!wanted(freshRows[k])) continue;
      loads.push_back({freshRows[k], dir, k == 0 ? "floor_find_listed" : "floor_import_listed", runsOf[k].first,
                       runsOf[k].second, 1.3});
      loads.back().repeat = oneShots;
      loads.back().justChanged = true;
    }
  }
  // FAT: a .HD import in a folder below the root, settled, and in the root, whose stamp is no
  // time: there no listing can be trusted, so each miss costs one lookup more than a floor that
  // trusts its listing.
  std::string fatNote, fatSkips;
  bool fatSkipped = false, fatFuse = false;
  // Each session starts from an initialized project file, as a session on a stick would (FUSE's
  // fusefat misplaces a rewrite of a file's start, and an empty file is initialized and rewritten
  // at once), made as long as the session leaves it, its records after the header zeros: so that
  // it is reset by a rewrite in place, which moves no folder's stamp, and no session writes past
  // its end or after a truncation (which fusefat 0.1a fails).
  for (const int n : {300, 1000, 3000}) {
    const std::string headerOnly = work + "/header-only-" + std::to_string(n) + ".dt";
    {
      std::string b(static_cast<size_t>(dir_record_of(n + 1)) * DIR_RECORD_BYTES, '\0');
      dir_set_header_last(reinterpret_cast<uint8_t*>(b.data()), 1);
      writeAll(headerOnly, b);
    }
    char count[16];
    std::snprintf(count, sizeof count, n == 300 ? "%d" : "%d,%03d", n == 300 ? n : n / 1000, n % 1000);
    const std::string sub = std::string("FAT: import .HD of ") + count + ", subfolder";
    const std::string root = std::string("FAT: import .HD of ") + count + ", root";
    if (!wanted(sub) && !wanted(root)) continue;
    if (fatSkipped) break;
    std::string why;
    fatVolumes.push_back(mountFat("fat-" + std::to_string(n), n, why));
    if (fatVolumes.size() == 1) std::atexit(unmountFat);
    const FatVolume& v = fatVolumes.back();
    if (v.how.empty()) {
      fatSkips += std::string(fatSkips.empty() ? "" : "; ") + "the rows of " + count + " maps: SKIPPED: " + why;
      fatSkipped = n <= 300;  // no volume at all
      continue;
    }
    fatNote = "FAT rows: on a FAT16 image mounted by " + v.how;
    fatFuse = v.fuse;
    std::printf("making the FAT projects of %d maps (%s) ...\n", n, v.how.c_str());
    std::fflush(stdout);
    const std::string made = project("fat-made");
    const std::string script = work + "/fat-import-" + std::to_string(n) + ".txt";
    for (const std::string& dir : {v.mount, v.mount + "/SUB"}) {
      for (const char* f : {"INTRPROC", "PROJ.IP", "PROJ.AX"}) writeAll(dir + "/" + f, readAll(made + "/" + f));
      writeAll(dir + "/PROJ.DT", readAll(headerOnly));
    }
    std::vector<std::string> adds;
    char typed[32];
    for (int i = 0; i < n; ++i) {
      std::snprintf(typed, sizeof typed, "2 N%07d", i);
      adds.push_back(typed);
    }
    adds.push_back("1");
    writeAll(script, ::script(adds));
    loads.push_back({sub, v.mount + "/SUB", "floor_import", script, headerOnly, 1.3});
    loads.back().settled = true;
    loads.back().consoleOnly = v.fuse;
    loads.back().inPlace = true;
    loads.push_back({root, v.mount, "floor_import", script, headerOnly, 2.0});
    loads.back().consoleOnly = v.fuse;
    loads.back().inPlace = true;
  }
  if (!fatSkips.empty()) {
    std::printf("FAT: %s\n", fatSkips.c_str());
    std::fflush(stdout);
  }

  bool good = true;
  std::vector<Result> results;
  std::printf("%-42s %10s %10s %7s %7s %12s %12s\n", "workload", "catmnt s", "floor s", "ratio", "target", "catmnt RSS",
              "floor RSS");
  for (const Workload& w : loads) {
    if (!wanted(w.name)) continue;
    const Result r = measure(w, runs);
    results.push_back(r);
    const double ratio = r.catmnt / r.floor;
    const bool rssOk = w.rssLimitKb == 0 || r.rss < w.rssLimitKb;
    const bool ok = ratio <= w.target && r.same && rssOk;
    good = good && ok;
    std::string note;
    if (r.stopped) {
      note += " (stopped at the limit of " + std::to_string(cpuLimit) + " s of CPU: the ratio is at least this)";
    } else if (!r.same) {
      note += " (files or console bytes differ from the floor's)";
    }
    if (!rssOk) note += " (peak RSS not below " + std::to_string(w.rssLimitKb / 1024) + " MB)";
    if (!r.stopped && r.runs < runs) note += " (" + std::to_string(r.runs) + " runs)";
    std::printf("%-42s %10.4f %10.4f %7.2f %7.1f %9.1f MB %9.1f MB  %s%s\n", w.name.c_str(), r.catmnt, r.floor, ratio,
                w.target, r.rss / 1024.0, r.floorRss / 1024.0, ok ? "ok" : "OFF TARGET", note.c_str());
    std::fflush(stdout);
  }
  // Peak memory where files are far longer than any catalog: a 10 GiB sparse catalog and a 10 GiB
  // sparse file beside it, and (for add --all, which refuses the long catalog until it is
  // repaired) a sound catalog beside the long file. Each catsuite run stays under 64 MB.
  if (only == nullptr || std::string("peak RSS, 10 GiB sparse files").find(only) != std::string::npos) {
    constexpr uintmax_t kBig = uintmax_t{10} << 30;
    const std::string big = project("sparse"), beside = project("sparse-beside");
    sh(build + "/catsuite -C " + big + " catalog PROJ.DT 100 --force");
    sh(build + "/catsuite -C " + beside + " catalog PROJ.DT 100 --force");
    for (const std::string& d : {big, beside}) {
      sh(build + "/catsuite -C " + d + " map ROADS --type 2 --items 5 --subj 1");
      writeAll(d + "/OTHER", "");
    }
    fs::resize_file(big + "/PROJ.DT", kBig);
    for (const std::string& d : {big, beside}) fs::resize_file(d + "/OTHER", kBig);
    struct Big {
      const char* name;
      std::string dir;
      std::vector<std::string> args;
      int status;
    };
    const std::vector<Big> runsOf{
        {"check", big, {"check", "PROJ.DT"}, 1},
        {"repair --dry-run", big, {"repair", "PROJ.DT", "--dry-run"}, 0},
        {"dump --json", big, {"dump", "PROJ.DT", "--json"}, 0},
        {"scan --jobs 8", work, {"scan", big, beside, "--jobs", "8"}, 1},
        {"add --all (refused: too long)", big, {"add", "PROJ.DT", "--all"}, 2},
        {"add --all --dry-run, long file beside", beside, {"add", "PROJ.DT", "--all", "--dry-run"}, 0},
    };
    for (const Big& b : runsOf) {
      std::vector<std::string> argv{build + "/catsuite"};
      argv.insert(argv.end(), b.args.begin(), b.args.end());
      const Run r = session(argv, b.dir, work + "/none.txt", work + "/out-sparse", b.status);
      const bool ok = r.rssKb < 64 * 1024;
      good = good && ok;
      std::printf("%-34s %10.4f %10s %7s %7s %9.1f MB %12s  %s\n", (std::string("sparse 10 GiB: ") + b.name).substr(0, 34).c_str(),
                  r.seconds, "", "", "", r.rssKb / 1024.0, "", ok ? "ok (peak RSS under 64 MB)" : "OFF TARGET (peak RSS)");
      std::fflush(stdout);
    }
    fs::remove_all(big);
    fs::remove_all(beside);
  }
  if (only == nullptr) {
    const double lowerRatio = results[1].catmnt / results[0].catmnt;
    const bool lowerOk = lowerRatio <= 1.3;
    good = good && lowerOk;
    std::printf("%-42s %10s %10s %7.2f %7.1f %12s %12s  %s\n", "lower case / exact case (catmnt)", "", "", lowerRatio,
                1.3, "", "", lowerOk ? "ok" : "OFF TARGET");
  }
  std::printf("one-shot rows: %d sessions a sample; peak RSS: under 6 MB for every catmnt session, under 16 MB for "
              "dump; median of %d runs each (rows of a few milliseconds: up to 51), side by side\n",
              oneShots, runs);
  if (!fatSkips.empty()) std::printf("FAT: %s\n", fatSkips.c_str());
  if (!fatNote.empty()) {
    std::printf("%s%s\n", fatNote.c_str(),
                !fatFuse
                    ? ""
                    : " (which misplaces a rewrite of a file's start: the console is compared, the project file is not)");
  }
  return good ? 0 : 1;
}
