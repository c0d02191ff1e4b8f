// What a path is, on Windows.
#include "platform/file_probe.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>

#include "platform/machine_file.h"
#include "platform/win_io.h"
#include "platform/win_path.h"

namespace cat {

namespace {

// Finds out what a path names on Windows, and opens regular files for reading. The probe reads the
// path's attributes first, then opens a handle without asking for content and lets the handle's
// own facts decide kind, identity and size. Opening for reading normally runs that probe, opens
// the content, and fills the facts again from the new handle, since the path may have changed in
// between. Failures come back as a reason text, an error code or both.
std::string reasonOf(DWORD e) {
  switch (e) {
    case ERROR_ACCESS_DENIED: return "Access is denied";
    case ERROR_SHARING_VIOLATION: return "The file is in use by another process";
    case ERROR_LOCK_VIOLATION: return "Part of the file is locked";
    default: return "Windows error " + std::to_string(e);
  }
}

// A malformed name counts as missing too, since no file can bear it.
bool missing(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME; }

// What an open handle is: its identity, its type and its size.
void fill(FileFacts& f, HANDLE h, DWORD attributes) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(h, &info)) {
    // The two index halves form one 64-bit number: high 1 and low 2 give 0x100000002.
    f.id = {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    // The handle's attributes replace the caller's, which serve only when this query fails.
    attributes = info.dwFileAttributes;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    f.kind = FileKind::Folder;
    return;
  }
  switch (::GetFileType(h)) {
    case FILE_TYPE_DISK: {
      f.kind = FileKind::Regular;
      LARGE_INTEGER s{};
      if (::GetFileSizeEx(h, &s)) f.size = static_cast<uint64_t>(s.QuadPart);
      break;
    }
    case FILE_TYPE_CHAR: f.kind = FileKind::CharDevice; break;
    case FILE_TYPE_PIPE: f.kind = FileKind::Fifo; break;
    default: f.kind = FileKind::Other;
  }
}

// The path opened to be looked at (no access to its content asked), following a reparse point.
HANDLE openToLook(const std::wstring& p) {
  // Backup semantics are what lets CreateFileW open a folder; sharing everything keeps the look
  // from blocking other users of the file.
  return ::CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

class ReadingFile final : public ReadOnlyMachineFile {
 public:
  explicit ReadingFile(HANDLE h) : h_(h) {}
  ~ReadingFile() override { ::CloseHandle(h_); }

 private:
  int64_t readSome(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) override {
    DWORD r = 0;
    if (readAtOffset(h_, offset, buf, n, r)) return r;
    // Reading at or past the end is no error: 0 ends the loop in MachineFile::read, which returns
    // the bytes got so far.
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    err = HostErr::Io;
    return -1;
  }
  HANDLE h_;
};

HANDLE openChecked(const std::string& path, FileFacts& f, HostErr& err, bool lookFirst = true) {
  if (lookFirst) {
    f = probePath(path);
    // Set ahead for the early return below; a successful open resets it to None.
    err = f.kind == FileKind::Missing ? HostErr::NotFound : HostErr::Access;
    if (!f.readable()) return INVALID_HANDLE_VALUE;
  } else {
    // Without the probe the file is taken as regular until fill() judges the opened handle.
    f = FileFacts{};
    f.kind = FileKind::Regular;
  }
  HANDLE h = ::CreateFileW(hostPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = ::GetLastError();
    if (missing(e)) {
      f.kind = FileKind::Missing;  // gone meanwhile
      err = HostErr::NotFound;
    } else {
      f.reason = reasonOf(e);
      // A denied or shared-out file gives Access; other failures, such as a lock violation, give
      // Io.
      err = e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION ? HostErr::Access : HostErr::Io;
    }
    return INVALID_HANDLE_VALUE;
  }
  const bool link = f.link;
  fill(f, h, 0);
  f.link = link;
  if (!f.readable()) {
    err = HostErr::Access;
    ::CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  err = HostErr::None;
  return h;
}

}  // namespace

FileFacts probePath(const std::string& path) {
  FileFacts f;
  const std::wstring p = hostPath(path);
  const DWORD a = ::GetFileAttributesW(p.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = ::GetLastError();
    if (!missing(e)) f.reason = reasonOf(e);
    return f;
  }
  f.link = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  HANDLE h = openToLook(p);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = ::GetLastError();
    // The link flag stays set, which tells a dangling link from a path that isn't there.
    if (missing(e)) return f;  // a link that leads nowhere
    // A file that cannot be opened even to be looked at: what its attributes say.
    f.kind = (a & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
    f.reason = reasonOf(e);
    return f;
  }
  fill(f, h, a);
  ::CloseHandle(h);
  return f;
}

bool readStart(const std::string& path, uint8_t* buf, size_t n, size_t& got, FileFacts& facts, bool listedRegular) {
  got = 0;
  HostErr err = HostErr::None;
  // A caller that already knows the file is regular from a listing saves the probe.
  HANDLE h = openChecked(path, facts, err, !listedRegular);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Owns the handle from here, so both returns below close it.
  ReadingFile file(h);
  const int64_t r = file.read(0, buf, n, err);
  if (r < 0) {
    // Taken before the file's destructor runs, as CloseHandle could change the last error.
    facts.reason = reasonOf(::GetLastError());
    return false;
  }
  // May be less than n for a short file, which still counts as success.
  got = static_cast<size_t>(r);
  return true;
}

std::unique_ptr<HostFile> openForReading(const std::string& path, FileFacts& facts, HostErr& err) {
  HANDLE h = openChecked(path, facts, err);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<ReadingFile>(h);
}

}  // namespace cat

#endif
