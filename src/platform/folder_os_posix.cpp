// The folder listings' calls to the machine on POSIX.
#include "platform/folder_os.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace cat {

namespace {

// Nanoseconds since 1970 for a time stamp of the disk, held to about 290 years either side so
// that no stamp of a damaged disk overflows.
int64_t nanoseconds(const struct timespec& t) {
  constexpr int64_t kLimit = 9'000'000'000;
  const int64_t s = std::clamp<int64_t>(static_cast<int64_t>(t.tv_sec), -kLimit, kLimit);
  return s * 1'000'000'000 + static_cast<int64_t>(t.tv_nsec);
}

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
};

}  // namespace

FolderOs& machineFolders() {
  static PosixFolders folders;
  return folders;
}

}  // namespace cat
