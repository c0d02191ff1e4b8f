// The host of the machine on POSIX.
#include "platform/system_host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/machine_file.h"

namespace cat {

// What the host reports for an errno, whatever the operation.
HostErr hostErrOf(int e) {
  switch (e) {
    case ENOENT: case ENOTDIR: case EISDIR: return HostErr::NotFound;
    case EEXIST: return HostErr::Exists;
    case EACCES: case EPERM: return HostErr::Access;
    case EMFILE: case ENFILE: return HostErr::TooMany;
    case EROFS: case EBADF: return HostErr::ReadOnly;
    case ENOSPC: case EDQUOT: case EFBIG: return HostErr::DiskFull;
    default: return HostErr::Io;
  }
}

namespace {

class PosixFile final : public WritableMachineFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  bool sync(HostErr& err) override {
    while (::fdatasync(fd_) != 0) {
      if (errno == EINTR) continue;
      if (errno == EINVAL || errno == EROFS) return true;  // a file (a device, say) that has nothing to sync
      err = hostErrOf(errno);
      return false;
    }
    return true;
  }

 private:
  int64_t readSome(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) override {
    for (;;) {
      const ssize_t r = ::pread(fd_, buf, n, static_cast<off_t>(offset));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) err = hostErrOf(errno);
      return r;
    }
  }
  int64_t writeSome(uint64_t offset, const uint8_t* buf, size_t n, HostErr& err) override {
    for (;;) {
      const ssize_t w = ::pwrite(fd_, buf, n, static_cast<off_t>(offset));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) err = hostErrOf(errno);
      return w;
    }
  }
  int64_t sizeNow() override {
    struct stat st{};
    return ::fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  }
  bool cut(uint64_t length, HostErr& err) override {
    if (::ftruncate(fd_, static_cast<off_t>(length)) == 0) return true;
    err = hostErrOf(errno);
    return false;
  }
  int fd_;
};

// An flock() lock: it belongs to the open file description, so closing another descriptor of
// the same file does not drop it, and it goes away with the process.
class PosixLock final : public HostLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

std::string SystemHost::resolve(const std::string& dosName) { return folders_.resolve(workdir_, dosName); }

bool SystemHost::isFile(const std::string& path) {
  bool file = false;
  if (!folders_.told(path, file)) {
    struct stat st{};
    file = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  if (file) {
    knownFile_ = path;
  } else {
    knownFile_.clear();
  }
  return file;
}

bool SystemHost::lookUp(const std::string& dosName, std::string& path) {
  PathKind kind = PathKind::Unknown;
  path = folders_.resolve(workdir_, dosName, kind);
  folders_.forget();  // nothing an earlier lookup told answers a file test from now on
  if (kind == PathKind::Unknown) return isFile(path);
  const bool file = kind == PathKind::File;
  if (file) {
    knownFile_ = path;
  } else {
    knownFile_.clear();
  }
  return file;
}

std::unique_ptr<HostFile> SystemHost::open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                           HostErr& err) {
  folders_.forget();
  // A folder is no file of ours; opening one for writing fails by itself. (The path that the
  // file test just found to be a file needs no second look.)
  const bool known = !knownFile_.empty() && knownFile_ == path;
  knownFile_.clear();
  if (mode == OpenMode::ReadOnly && !known) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      err = HostErr::NotFound;
      return nullptr;
    }
  }
  int flags = mode == OpenMode::ReadWrite ? O_RDWR : mode == OpenMode::ReadOnly ? O_RDONLY : O_WRONLY;
  if (create) flags |= O_CREAT;
  if (exclusive) flags |= O_EXCL;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    err = hostErrOf(errno);
    return nullptr;
  }
  if (create) folders_.changed(path);
  err = HostErr::None;
  return std::make_unique<PosixFile>(fd);
}

HostErr SystemHost::remove(const std::string& path) {
  folders_.forget();
  if (::unlink(path.c_str()) == 0) {
    folders_.changed(path);
    return HostErr::None;
  }
  return hostErrOf(errno);
}

bool SystemHost::syncFolder(const std::string& path) {
  const auto cut = path.find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : path.substr(0, cut);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int r;
  while ((r = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  ::close(fd);
  return r == 0 || errno == EINVAL;  // a file system that cannot sync a folder keeps it by itself
}

bool SystemHost::syncFileSystem(const std::string& path) {
#ifdef __linux__
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
#else
  (void)path;
  return false;
#endif
}

std::unique_ptr<HostLock> SystemHost::lock(const std::string& path, HostErr& err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = hostErrOf(errno);
    return nullptr;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    err = errno == EWOULDBLOCK ? HostErr::Busy : hostErrOf(errno);
    ::close(fd);
    return nullptr;
  }
  err = HostErr::None;
  return std::make_unique<PosixLock>(fd);
}

uint32_t SystemHost::uniqueSeed() const { return static_cast<uint32_t>(::getpid()); }

std::vector<std::string> commandLine(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

}  // namespace cat
