// The host of the machine on Windows.
#include "platform/system_host.h"

#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "platform/machine_file.h"
#include "platform/win_io.h"
#include "platform/win_path.h"

namespace cat {

namespace {

// What the host reports for a Win32 error, whatever the operation.
HostErr hostErrFromWinError(DWORD e) {
  switch (e) {
    // A name that Windows cannot hold counts as a file that is not there, so a caller has one case
    // to handle for both.
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME:
      return HostErr::NotFound;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: return HostErr::Exists;
    // A sharing violation means that another handle was opened without sharing this access; it is
    // told apart from ERROR_LOCK_VIOLATION below, which reports a locked byte range as Busy.
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: return HostErr::Access;
    case ERROR_TOO_MANY_OPEN_FILES: return HostErr::TooMany;
    case ERROR_WRITE_PROTECT: return HostErr::ReadOnly;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return HostErr::DiskFull;
    case ERROR_LOCK_VIOLATION: return HostErr::Busy;
    default: return HostErr::Io;
  }
}

}  // namespace

HostErr hostErrOf(int e) { return hostErrFromWinError(static_cast<DWORD>(e)); }

namespace {


// Owns the handle that open made and closes it on destruction. Reads and writes pass their offset
// with each call, so none of them relies on a file position left by an earlier one.
class WinFile final : public WritableMachineFile {
 public:
  explicit WinFile(HANDLE h) : h_(h) {}
  ~WinFile() override { ::CloseHandle(h_); }
  bool sync(HostErr& err) override {
    if (::FlushFileBuffers(h_)) return true;
    const DWORD e = ::GetLastError();
    // FlushFileBuffers needs write access, so a file opened with GENERIC_READ alone ends here and
    // counts as synced.
    if (e == ERROR_INVALID_HANDLE || e == ERROR_ACCESS_DENIED) return true;  // nothing it could sync
    err = hostErrFromWinError(e);
    return false;
  }

 private:
  int64_t readSome(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) override {
    DWORD r = 0;
    if (readAtOffset(h_, offset, buf, n, r)) return r;
    const DWORD e = ::GetLastError();
    // A read that starts at or past the end can fail with this code; it is turned into 0 bytes, so
    // that -1 is left for real errors, with err set.
    if (e == ERROR_HANDLE_EOF) return 0;
    err = hostErrFromWinError(e);
    return -1;
  }
  int64_t writeSome(uint64_t offset, const uint8_t* buf, size_t n, HostErr& err) override {
    OVERLAPPED ov = overlappedAt(offset);
    DWORD w = 0;
    // WriteFile takes a 32-bit count: an n of 4 GiB would be cast to 0. With the cap such a call
    // asks for 1 GiB and returns what was written, which may be less than n.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    if (::WriteFile(h_, buf, want, &w, &ov) && w > 0) return w;
    const DWORD e = ::GetLastError();
    if (w == 0 && e == 0) return 0;
    err = hostErrFromWinError(e);
    return -1;
  }
  int64_t sizeNow() override {
    LARGE_INTEGER s{};
    return ::GetFileSizeEx(h_, &s) ? static_cast<int64_t>(s.QuadPart) : -1;
  }
  bool cut(uint64_t length, HostErr& err) override {
    FILE_END_OF_FILE_INFO info{};
    // Sets the length directly, without moving a file pointer; a length beyond the present end
    // makes the file longer.
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (::SetFileInformationByHandle(h_, FileEndOfFileInfo, &info, sizeof info)) return true;
    err = hostErrFromWinError(::GetLastError());
    return false;
  }
  HANDLE h_;
};

// A lock on one byte far beyond any data of the file: Windows locks are mandatory for the byte
// range they hold, so the program's own reads and writes stay clear of it.
class WinLock final : public HostLock {
 public:
  explicit WinLock(HANDLE h) : h_(h) {}
  ~WinLock() override { ::CloseHandle(h_); }

 private:
  HANDLE h_;
};
// Together they give the offset 0x7FFFFFFFFFFFFFF0, still positive as a signed 64-bit number.
// Windows allows a lock past the end of a file, so the file does not grow.
constexpr DWORD kLockLow = 0xFFFFFFF0u, kLockHigh = 0x7FFFFFFFu;

}  // namespace

std::string SystemHost::resolve(const std::string& dosName) { return folders_.resolve(workdir_, dosName); }

bool SystemHost::isFile(const std::string& path) {
  bool file = false;
  if (folders_.told(path, file)) return file;
  const DWORD a = ::GetFileAttributesW(hostPath(path).c_str());
  // Any failure to get the attributes, not just a missing name, counts as no file.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool SystemHost::lookUp(const std::string& dosName, std::string& path) {
  PathKind kind = PathKind::Unknown;
  // The kind is taken out before the listings are forgotten; the path is set even when the result
  // is false.
  path = folders_.resolve(workdir_, dosName, kind);
  folders_.forget();  // nothing an earlier lookup told answers a file test from now on
  return kind == PathKind::Unknown ? isFile(path) : kind == PathKind::File;
}

std::unique_ptr<HostFile> SystemHost::open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                           HostErr& err) {
  folders_.forget();
  const std::wstring p = hostPath(path);
  // Asked first in every mode, because CreateFileW would refuse a folder with ERROR_ACCESS_DENIED,
  // which maps to Access instead of NotFound.
  const DWORD a = ::GetFileAttributesW(p.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    err = HostErr::NotFound;  // a folder is no file of ours
    return nullptr;
  }
  const DWORD access = mode == OpenMode::ReadWrite  ? GENERIC_READ | GENERIC_WRITE
                       : mode == OpenMode::ReadOnly ? GENERIC_READ
                                                    : GENERIC_WRITE;
  // OPEN_ALWAYS keeps the content of a file that exists, CREATE_NEW fails on one, and exclusive
  // without create has no effect.
  const DWORD disposition = create && exclusive ? CREATE_NEW : create ? OPEN_ALWAYS : OPEN_EXISTING;
  // Sharing everything lets the handle from lock and further opens of the same path stand side by
  // side, and lets a file be deleted while it is open.
  HANDLE h = ::CreateFileW(p.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = hostErrFromWinError(::GetLastError());
    return nullptr;
  }
  // OPEN_ALWAYS succeeds for old and new files alike, so each successful open with create reports
  // a change.
  if (create) folders_.changed(path);
  err = HostErr::None;
  return std::make_unique<WinFile>(h);
}

HostErr SystemHost::remove(const std::string& path) {
  folders_.forget();
  if (::DeleteFileW(hostPath(path).c_str())) {
    folders_.changed(path);
    return HostErr::None;
  }
  return hostErrFromWinError(::GetLastError());
}

// NTFS and FAT keep a folder's names with the file system's own journal or writes: there is no
// folder to sync.
bool SystemHost::syncFolder(const std::string&) { return true; }

// Windows makes a whole volume durable for an administrator only: each file is synced by itself.
bool SystemHost::syncFileSystem(const std::string&) { return false; }

std::unique_ptr<HostLock> SystemHost::lock(const std::string& path, HostErr& err) {
  // The file must exist already: locking never creates it.
  HANDLE h = ::CreateFileW(hostPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = hostErrFromWinError(::GetLastError());
    return nullptr;
  }
  OVERLAPPED ov{};
  ov.Offset = kLockLow;
  ov.OffsetHigh = kLockHigh;
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
    // Read before CloseHandle, which may replace the last error.
    const DWORD e = ::GetLastError();
    ::CloseHandle(h);
    err = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? HostErr::Busy : hostErrFromWinError(e);
    return nullptr;
  }
  err = HostErr::None;
  return std::make_unique<WinLock>(h);
}

// Differs between processes running at the same time, but is the same on each call within one
// process.
uint32_t SystemHost::uniqueSeed() const { return static_cast<uint32_t>(::GetCurrentProcessId()); }

std::vector<std::string> commandLine(int, char**) {
  int n = 0;
  // The wide command line is split again instead of using argv, whose narrow text can lose
  // characters outside the code page. Word 0, the program's name, is skipped.
  LPWSTR* w = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  std::vector<std::string> args;
  for (int i = 1; i < n; ++i) args.push_back(narrow(w[i]));
  ::LocalFree(w);
  return args;
}

}  // namespace cat

#endif
