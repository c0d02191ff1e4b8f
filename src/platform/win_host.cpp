// The host layer on Windows.
#include "platform/win_host.h"

#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "platform/folder_os.h"
#include "platform/system_host.h"

namespace cat {

namespace {

// Carries the host's file, folder and console calls to Win32. UTF-8 paths pass through hostPath
// before a call takes them, and the error code of a failed file call becomes a HostErr through
// errOf. WinHost::open hands back a WinFile that reads and writes at explicit offsets, and lock a
// WinLock; each closes its handle when destroyed. WinFolders answers with time stamps and
// listings, while open and remove tell folders_ of a file made or deleted. WinConsole holds output
// back until a flush.
std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// The path as Windows takes it without reading any part of it as a device (CON, NUL, AUX...):
// absolute, its "." and ".." parts taken away, behind the \\?\ prefix.
std::wstring hostPath(const std::string& path) {
  std::wstring p = wide(path);
  std::replace(p.begin(), p.end(), L'/', L'\\');
  const bool absolute = (p.size() >= 2 && p[1] == L':') || (!p.empty() && p[0] == L'\\');
  if (!absolute) {
    wchar_t cwd[MAX_PATH * 4];
    const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(std::size(cwd)), cwd);
    p = std::wstring(cwd, n) + L"\\" + p;
  }
  if (p.rfind(L"\\\\", 0) == 0) return p;  // a network path is given as it is
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start <= p.size()) {
    size_t cut = p.find(L'\\', start);
    if (cut == std::wstring::npos) cut = p.size();
    const std::wstring part = p.substr(start, cut - start);
    if (part == L"..") {
      // The first part stays, so ".." cannot climb above the drive: C:\a\..\..\b leaves the parts
      // C: and b.
      if (parts.size() > 1) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    start = cut + 1;
  }
  std::wstring out = L"\\\\?\\";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? L"\\" : L"") + parts[i];
  return out;
}

// A sharing violation counts as Access but a lock violation as Busy; codes not named here fall to
// Io.
HostErr errOf(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME:
      return HostErr::NotFound;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: return HostErr::Exists;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: return HostErr::Access;
    case ERROR_TOO_MANY_OPEN_FILES: return HostErr::TooMany;
    case ERROR_WRITE_PROTECT: return HostErr::ReadOnly;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return HostErr::DiskFull;
    case ERROR_LOCK_VIOLATION: return HostErr::Busy;
    default: return HostErr::Io;
  }
}

// Splits the offset into two 32-bit halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED at(uint64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}

class WinFile final : public HostFile {
 public:
  explicit WinFile(HANDLE h) : h_(h) {}
  ~WinFile() override { ::CloseHandle(h_); }
  // Loops until it has n bytes or meets the file's end, so a count below n means that the end was
  // reached. err is set only together with a result of -1.
  int64_t read(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) override {
    size_t got = 0;
    while (got < n) {
      OVERLAPPED ov = at(offset + got);
      DWORD r = 0;
      // The call takes its length as a 32-bit DWORD, so a large request goes in pieces of at most
      // 1 GiB: 2.5 GiB takes three calls.
      const DWORD want = static_cast<DWORD>(std::min<size_t>(n - got, 1u << 30));
      if (!::ReadFile(h_, buf + got, want, &r, &ov)) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_HANDLE_EOF) break;
        err = errOf(e);
        if (err == HostErr::ReadOnly || err == HostErr::Busy) err = HostErr::Io;
        return -1;
      }
      if (r == 0) break;
      got += r;
    }
    return static_cast<int64_t>(got);
  }
  bool write(uint64_t offset, const uint8_t* buf, size_t n, HostErr& err) override {
    if (size_ < 0) {  // the size is learnt once; the session lock keeps other writers out
      LARGE_INTEGER s{};
      if (::GetFileSizeEx(h_, &s)) size_ = s.QuadPart;
    }
    // The size before the write is what a failed write is cut back to; -1 means that it could not
    // be learnt, and then no cut is made.
    const int64_t before = size_;
    size_t done = 0;
    while (done < n) {
      OVERLAPPED ov = at(offset + done);
      DWORD w = 0;
      const DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
      if (!::WriteFile(h_, buf + done, want, &w, &ov) || w == 0) {
        err = w == 0 && ::GetLastError() == 0 ? HostErr::DiskFull : errOf(::GetLastError());
        if (err == HostErr::Access) err = HostErr::ReadOnly;
        // A write cut short by a full disk leaves no part-record beyond the file's old end.
        if (before >= 0 && done > 0 && offset + done > static_cast<uint64_t>(before)) {
          // The caller must see the write's own error, so the one from truncate goes into a
          // separate variable. With an old size of 100, a write at 90 that stops after 30 bytes
          // has reached 120 and is cut back to 100.
          HostErr ignored = HostErr::None;
          truncate(static_cast<uint64_t>(before), ignored);
        }
        return false;
      }
      done += w;
    }
    if (size_ >= 0) size_ = std::max<int64_t>(size_, static_cast<int64_t>(offset + n));
    return true;
  }
  bool truncate(uint64_t length, HostErr& err) override {
    // Forgotten before the call, so that the next write asks Windows for the size again whether or
    // not the new length was set.
    size_ = -1;
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (::SetFileInformationByHandle(h_, FileEndOfFileInfo, &info, sizeof info)) return true;
    err = errOf(::GetLastError());
    return false;
  }
  bool sync(HostErr& err) override {
    if (::FlushFileBuffers(h_)) return true;
    const DWORD e = ::GetLastError();
    if (e == ERROR_INVALID_HANDLE || e == ERROR_ACCESS_DENIED) return true;  // nothing it could sync
    err = errOf(e);
    if (err != HostErr::DiskFull) err = HostErr::Io;
    return false;
  }

 private:
  HANDLE h_;
  int64_t size_ = -1;
};

// A lock on one byte far beyond any data of the file: Windows locks are mandatory for the byte
// range they hold, so the program's own reads and writes stay clear of it.
class WinLock final : public HostLock {
 public:
  // Takes over a handle on which the byte is already locked; closing it in the destructor is what
  // frees the lock.
  explicit WinLock(HANDLE h) : h_(h) {}
  ~WinLock() override { ::CloseHandle(h_); }

 private:
  HANDLE h_;
};
// Together they make the offset 0x7FFFFFFFFFFFFFF0, just below the largest signed 64-bit file
// offset.
constexpr DWORD kLockLow = 0xFFFFFFF0u, kLockHigh = 0x7FFFFFFFu;

}  // namespace

std::string WinHost::resolve(const std::string& dosName) { return folders_.resolve(workdir_, dosName); }

// An answer from folders_ is used as it is; otherwise Windows is asked, and a path that cannot be
// looked up counts as no file.
bool WinHost::isFile(const std::string& path) {
  bool file = false;
  if (folders_.told(path, file)) return file;
  const DWORD a = ::GetFileAttributesW(hostPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::unique_ptr<HostFile> WinHost::open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                        HostErr& err) {
  folders_.forget();
  const std::wstring p = hostPath(path);
  // CreateFileW refuses a folder opened with these flags with an access error; testing first gives
  // the caller NotFound instead.
  const DWORD a = ::GetFileAttributesW(p.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    err = HostErr::NotFound;  // a folder is no file of ours
    return nullptr;
  }
  const DWORD access = mode == OpenMode::ReadWrite  ? GENERIC_READ | GENERIC_WRITE
                       : mode == OpenMode::ReadOnly ? GENERIC_READ
                                                    : GENERIC_WRITE;
  // exclusive matters only with create: CREATE_NEW fails if the file is there, while OPEN_ALWAYS
  // opens or creates it. Without create a missing file is an error.
  const DWORD disposition = create && exclusive ? CREATE_NEW : create ? OPEN_ALWAYS : OPEN_EXISTING;
  HANDLE h = ::CreateFileW(p.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = errOf(::GetLastError());
    return nullptr;
  }
  if (create) folders_.changed(path);
  err = HostErr::None;
  return std::make_unique<WinFile>(h);
}

HostErr WinHost::remove(const std::string& path) {
  folders_.forget();
  if (::DeleteFileW(hostPath(path).c_str())) {
    folders_.changed(path);
    return HostErr::None;
  }
  return errOf(::GetLastError());
}

// NTFS and FAT keep a folder's names with the file system's own journal or writes: there is no
// folder to sync.
bool WinHost::syncFolder(const std::string&) { return true; }

std::unique_ptr<HostLock> WinHost::lock(const std::string& path, HostErr& err) {
  HANDLE h = ::CreateFileW(hostPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = errOf(::GetLastError());
    return nullptr;
  }
  OVERLAPPED ov{};
  ov.Offset = kLockLow;
  ov.OffsetHigh = kLockHigh;
  // A lock held elsewhere comes back as Busy at once, rather than making the program wait for it.
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
    // Saved before CloseHandle, which may change the last error.
    const DWORD e = ::GetLastError();
    ::CloseHandle(h);
    err = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? HostErr::Busy : errOf(e);
    return nullptr;
  }
  err = HostErr::None;
  return std::make_unique<WinLock>(h);
}

uint32_t WinHost::uniqueSeed() const { return static_cast<uint32_t>(::GetCurrentProcessId()); }

namespace {

// Nanoseconds since 1970 for a Windows time (100 ns since 1601), held to about 290 years either
// side so that no time stamp of a damaged disk overflows.
int64_t nanoseconds(const FILETIME& t) {
  // kLimit counts 100 ns ticks; times 100 it is 9.0e18, below the int64_t maximum of about
  // 9.22e18.
  constexpr int64_t k1970 = 116'444'736'000'000'000, kLimit = 90'000'000'000'000'000;
  const uint64_t ticks = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  // The comparison is unsigned, so a value with its top bit set is cut to kLimit before the cast
  // could make it negative. Time 0 gives -k1970, which the next line raises to -kLimit.
  const int64_t since = ticks > static_cast<uint64_t>(k1970 + kLimit) ? kLimit : static_cast<int64_t>(ticks) - k1970;
  return std::max(since, -kLimit) * 100;
}

class WinFolders final : public FolderOs {
 public:
  bool stamp(const std::string& folder, int64_t& ns) override {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(hostPath(folder).c_str(), GetFileExInfoStandard, &d)) return false;
    if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    ns = nanoseconds(d.ftLastWriteTime);
    return true;
  }
  bool list(const std::string& folder, std::vector<std::pair<std::string, PathKind>>& names) override {
    WIN32_FIND_DATAW fd{};
    HANDLE h = ::FindFirstFileExW((hostPath(folder) + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                  nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // A folder without any entries, such as an empty drive root, can end here with
    // ERROR_FILE_NOT_FOUND: that is a successful, empty listing.
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
      const std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      names.emplace_back(narrow(n), kindOf(fd.dwFileAttributes));
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return true;
  }
  // Missing is given only when Windows says that the file or its path is not there. Other
  // failures, such as denied access, give Unknown, as the file may still exist.
  PathKind look(const std::string& path) override {
    const DWORD a = ::GetFileAttributesW(hostPath(path).c_str());
    if (a != INVALID_FILE_ATTRIBUTES) return kindOf(a);
    const DWORD e = ::GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Unknown;
  }
  int64_t now() override {
    FILETIME t{};
    ::GetSystemTimeAsFileTime(&t);
    return nanoseconds(t);
  }

 private:
  // The reparse test comes first, since a link to a folder carries the folder attribute as well,
  // and the attributes do not tell what the link leads to.
  static PathKind kindOf(DWORD a) {
    return (a & FILE_ATTRIBUTE_REPARSE_POINT) ? PathKind::Unknown
           : (a & FILE_ATTRIBUTE_DIRECTORY)   ? PathKind::Other
                                              : PathKind::File;
  }
};

}  // namespace

FolderOs& machineFolders() {
  static WinFolders folders;
  return folders;
}

// The parameters are ignored: argv comes in the ANSI code page, which can lose characters, so the
// wide command line is split again and turned into UTF-8. The loop starts at 1 to leave out the
// program's name.
std::vector<std::string> commandLine(int, char**) {
  int n = 0;
  LPWSTR* w = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  std::vector<std::string> args;
  for (int i = 1; i < n; ++i) args.push_back(narrow(w[i]));
  ::LocalFree(w);
  return args;
}

namespace {
bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return ::GetFileType(h) == FILE_TYPE_CHAR && ::GetConsoleMode(h, &mode);
}
void writeAll(HANDLE h, const char* p, size_t n) {
  while (n > 0) {
    DWORD w = 0;
    if (!::WriteFile(h, p, static_cast<DWORD>(std::min<size_t>(n, 1u << 20)), &w, nullptr) || w == 0) return;
    p += w;
    n -= w;
  }
}
}  // namespace

WinConsole::WinConsole()
    : in_(::GetStdHandle(STD_INPUT_HANDLE)),
      out_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      err_(::GetStdHandle(STD_ERROR_HANDLE)),
      inTty_(isConsole(in_)),
      outTty_(isConsole(out_)) {}

WinConsole::~WinConsole() { flush(); }

bool WinConsole::readLine(std::string& line, size_t keep) {
  return lines_.readLine(line, keep, [this](std::string& in) {
    char buf[4096];
    DWORD got = 0;
    // End of input and a failed read both return false, so lines_ cannot tell one from the other.
    if (!::ReadFile(in_, buf, sizeof buf, &got, nullptr) || got == 0) return false;
    in.append(buf, got);
    return true;
  });
}

bool WinConsole::inputReady() {
  if (lines_.holdsLine()) return true;
  switch (::GetFileType(in_)) {
    case FILE_TYPE_DISK: return true;
    case FILE_TYPE_PIPE: {
      DWORD avail = 0;
      if (!::PeekNamedPipe(in_, nullptr, 0, nullptr, &avail, nullptr)) return true;  // ended: a read returns at once
      return avail > 0;
    }
    default: return false;  // a console waits for its user
  }
}

void WinConsole::writeOut(std::string_view bytes) {
  outBuf_ += bytes;
}

void WinConsole::writeErr(const std::string& bytes) {
  flush();
  writeAll(err_, bytes.data(), bytes.size());
}

void WinConsole::flush() {
  if (outBuf_.empty()) return;
  // The buffer is emptied even if writeAll gave up part way, so unsent bytes are not tried again.
  writeAll(out_, outBuf_.data(), outBuf_.size());
  outBuf_.clear();
}

}  // namespace cat

#endif
