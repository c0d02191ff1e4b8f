// What a path is, on POSIX.
#include "platform/file_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/machine_file.h"

namespace cat {

namespace {

FileKind kindOf(mode_t m) {
  if (S_ISREG(m)) return FileKind::Regular;
  if (S_ISDIR(m)) return FileKind::Folder;
  if (S_ISFIFO(m)) return FileKind::Fifo;
  if (S_ISCHR(m)) return FileKind::CharDevice;
  if (S_ISBLK(m)) return FileKind::BlockDevice;
  if (S_ISSOCK(m)) return FileKind::Socket;
  return FileKind::Other;
}

#ifdef __linux__
// The file systems whose files are the kernel's views (processes, devices, settings), not data.
bool pseudoType(long type) {
  static const long kTypes[] = {
      PROC_SUPER_MAGIC, SYSFS_MAGIC, DEVPTS_SUPER_MAGIC, DEBUGFS_MAGIC, SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC,
      CGROUP2_SUPER_MAGIC, PSTOREFS_MAGIC, BPF_FS_MAGIC, EFIVARFS_MAGIC, BINFMTFS_MAGIC, SELINUX_MAGIC,
      SMACK_MAGIC, NSFS_MAGIC, SOCKFS_MAGIC, PIPEFS_MAGIC, ANON_INODE_FS_MAGIC, AUTOFS_SUPER_MAGIC,
#ifdef TRACEFS_MAGIC
      TRACEFS_MAGIC,
#endif
      0x62656570 /* configfs */, 0x65735543 /* fusectl */, 0x19800202 /* mqueue */};
  for (long t : kTypes)
    if (type == t) return true;
  return false;
}
#endif

// Whether the file system of a device is a pseudo one, learnt once a device: by its type, or, for
// the device file system that reports itself as a memory file system, by being what /dev, /proc
// or /sys is mounted from.
class PseudoDevices {
 public:
  bool pseudo(dev_t dev, int fd, const char* path) {
    std::lock_guard<std::mutex> hold(mu_);
    if (!mounts_) {
      mounts_ = true;
      struct stat root{};
      if (::stat("/", &root) == 0)
        for (const char* m : {"/dev", "/proc", "/sys"}) {
          struct stat st{};
          if (::stat(m, &st) == 0 && st.st_dev != root.st_dev) known_[st.st_dev] = true;
        }
    }
    if (auto it = known_.find(dev); it != known_.end()) return it->second;
    bool is = false;
#ifdef __linux__
    struct statfs fs{};
    const int got = fd >= 0 ? ::fstatfs(fd, &fs) : path != nullptr ? ::statfs(path, &fs) : -1;
    if (got == 0) is = pseudoType(static_cast<long>(fs.f_type));
#else
    (void)fd;
    (void)path;
#endif
    known_[dev] = is;
    return is;
  }

 private:
  std::mutex mu_;
  bool mounts_ = false;
  std::map<dev_t, bool> known_;
};

PseudoDevices& pseudoDevices() {
  static PseudoDevices d;
  return d;
}

void fill(FileFacts& f, const struct stat& st, int fd, const char* path) {
  f.kind = kindOf(st.st_mode);
  f.size = f.kind == FileKind::Regular ? static_cast<uint64_t>(st.st_size) : 0;
  f.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  f.pseudo = pseudoDevices().pseudo(st.st_dev, fd, path);
}

HostErr errOf(int e) {
  switch (e) {
    case ENOENT: case ENOTDIR: return HostErr::NotFound;
    case EACCES: case EPERM: return HostErr::Access;
    case EMFILE: case ENFILE: return HostErr::TooMany;
    default: return HostErr::Io;
  }
}

// The file opened for reading, when it is a regular file on no pseudo file system: looked at
// first by its path (so that no device or FIFO is opened), then opened without waiting and looked
// at again through the descriptor (the path may have changed meanwhile). -1 otherwise.
int openChecked(const std::string& path, FileFacts& f, HostErr& err, bool lookFirst = true) {
  if (lookFirst) {
    f = probePath(path);
    err = f.kind == FileKind::Missing ? HostErr::NotFound : HostErr::Access;
    if (!f.readable()) return -1;
  } else {
    f = FileFacts{};
    f.kind = FileKind::Regular;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    err = errOf(errno);
    if (errno == ENOENT || errno == ENOTDIR) {
      f.kind = FileKind::Missing;  // gone meanwhile
    } else {
      f.reason = std::strerror(errno);
    }
    return -1;
  }
  struct stat st{};
  const bool link = f.link;
  if (::fstat(fd, &st) != 0) {
    f.reason = std::strerror(errno);
    err = HostErr::Io;
    ::close(fd);
    return -1;
  }
  fill(f, st, fd, nullptr);
  f.link = link;
  if (!f.readable()) {
    err = HostErr::Access;
    ::close(fd);
    return -1;
  }
  // (Reads of a regular file never wait: O_NONBLOCK changes nothing for them.)
  err = HostErr::None;
  return fd;
}

// A regular file opened for reading; the system's error of its last failed read is kept.
class ReadingFile final : public ReadOnlyMachineFile {
 public:
  explicit ReadingFile(int fd) : fd_(fd) {}
  ~ReadingFile() override { ::close(fd_); }
  int lastError() const { return error_; }

 private:
  int64_t readSome(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) override {
    for (;;) {
      const ssize_t r = ::pread(fd_, buf, n, static_cast<off_t>(offset));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        error_ = errno;
        err = errOf(errno);
      }
      return r;
    }
  }
  int fd_;
  int error_ = 0;
};

}  // namespace

FileFacts probePath(const std::string& path) {
  FileFacts f;
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) f.reason = std::strerror(errno);
    return f;
  }
  if (S_ISLNK(st.st_mode)) {
    f.link = true;
    if (::stat(path.c_str(), &st) != 0) {  // a link that leads nowhere
      if (errno != ENOENT && errno != ENOTDIR) f.reason = std::strerror(errno);
      return f;
    }
  }
  fill(f, st, -1, path.c_str());
  return f;
}

bool readStart(const std::string& path, uint8_t* buf, size_t n, size_t& got, FileFacts& facts, bool listedRegular) {
  got = 0;
  HostErr err = HostErr::None;
  const int fd = openChecked(path, facts, err, !listedRegular);
  if (fd < 0) return false;
  ReadingFile file(fd);
  const int64_t r = file.read(0, buf, n, err);
  if (r < 0) {
    facts.reason = std::strerror(file.lastError());
    return false;
  }
  got = static_cast<size_t>(r);
  return true;
}

std::unique_ptr<HostFile> openForReading(const std::string& path, FileFacts& facts, HostErr& err) {
  const int fd = openChecked(path, facts, err);
  if (fd < 0) return nullptr;
  return std::make_unique<ReadingFile>(fd);
}

}  // namespace cat
