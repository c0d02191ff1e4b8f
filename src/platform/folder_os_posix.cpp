// The folder listings' calls to the machine on POSIX.
#include "platform/folder_os.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <time.h>
#ifdef __linux__
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

namespace cat {

namespace {

// Nanoseconds since 1970 for a time stamp of the disk, held to about 290 years either side so
// that no stamp of a damaged disk overflows.
int64_t nanoseconds(const struct timespec& t) {
  constexpr int64_t kLimit = 9'000'000'000;
  const int64_t s = std::clamp<int64_t>(static_cast<int64_t>(t.tv_sec), -kLimit, kLimit);
  return s * 1'000'000'000 + static_cast<int64_t>(t.tv_nsec);
}

#ifdef __linux__
constexpr int64_t kFatTick = 2'000'000'000;  // FAT and exFAT stamp in two-second steps

// The tick of the folder stamps that Linux sets from its own clock (ext4, XFS, Btrfs, tmpfs). A
// change takes the clock's coarse time, which moves once a tick; from Linux 6.13 on, a change
// that comes after a look at the stamp takes the fine time instead, and so always a new stamp.
int64_t kernelTick() {
  static const int64_t tick = [] {
    struct utsname u{};
    int major = 0, minor = 0;
    if (::uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2 &&
        (major > 6 || (major == 6 && minor >= 13)))
      return int64_t{1};
    struct timespec r{};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &r) != 0 || (r.tv_sec == 0 && r.tv_nsec == 0))
      return int64_t{10'000'000};  // the longest tick Linux has
    return static_cast<int64_t>(r.tv_sec) * 1'000'000'000 + r.tv_nsec;
  }();
  return tick;
}

// Whether the FUSE file system holding the folder is one of FAT's (fusefat, exFAT), by the type
// that the system's table of mounts gives the folder's device.
bool fuseFat(const std::string& folder) {
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0) return false;
  const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    // id parent major:minor root mount-point options [optional fields] - type source options
    const size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
    const size_t c = b == std::string::npos ? b : line.find(' ', b + 1);
    if (c == std::string::npos || line.compare(b + 1, c - b - 1, device) != 0) continue;
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) return false;
    const size_t end = line.find(' ', dash + 3);
    const std::string type = line.substr(dash + 3, end == std::string::npos ? end : end - dash - 3);
    const size_t dot = type.find('.');
    const std::string sub = dot == std::string::npos ? std::string() : type.substr(dot + 1);
    return sub == "fusefat" || sub == "exfat";
  }
  return false;
}
#endif

class PosixFolders final : public FolderOs {
 public:
  bool stamp(const std::string& folder, int64_t& ns) override {
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    ns = nanoseconds(st.st_mtim);
    return true;
  }
  bool list(const std::string& folder, NameSink& into) override {
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return false;
    while (const dirent* e = ::readdir(d)) {
      const std::string_view n = e->d_name;
      if (n == "." || n == "..") continue;
      into.add(n, e->d_type == DT_REG   ? PathKind::File
                  : e->d_type == DT_DIR ? PathKind::Other
                                        : PathKind::Unknown);
    }
    ::closedir(d);
    return true;
  }
  PathKind look(const std::string& path) override {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode) ? PathKind::File : PathKind::Other;
    return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unknown;
  }
  int hold(const std::string& folder) override {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : -1;
  }
  bool stampHeld(int handle, int64_t& ns) override {
    struct stat st{};
    if (::fstat(handle, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    ns = nanoseconds(st.st_mtim);
    return true;
  }
  void release(int handle) override { ::close(handle); }
  int64_t now() override {
    struct timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
  }
  int64_t stampTick(const std::string& folder) override {
#ifdef __linux__
    struct statfs fs{};
    if (::statfs(folder.c_str(), &fs) != 0) return 0;
    switch (static_cast<uint32_t>(fs.f_type)) {
      case 0xEF53u:      // ext2, ext3, ext4
      case 0x58465342u:  // XFS
      case 0x9123683Eu:  // Btrfs
      case 0x01021994u:  // tmpfs
        return kernelTick();
      case 0x4D44u:      // FAT (msdos, vfat)
      case 0x2011BAB0u:  // exFAT
        return kFatTick;
      case 0x65735546u:  // FUSE
        return fuseFat(folder) ? kFatTick : 0;
      default:
        return 0;
    }
#else
    (void)folder;
    return 0;
#endif
  }
  void wait(int64_t ns) override {
    struct timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

FolderOs& machineFolders() {
  static PosixFolders folders;
  return folders;
}

}  // namespace cat
