// The folder listings' calls to the machine on Windows.
#include "platform/folder_os.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win_path.h"

namespace cat {

namespace {

// Nanoseconds since 1970 for a Windows time (100 ns since 1601), held to about 290 years either
// side so that no time stamp of a damaged disk overflows.
int64_t nanoseconds(const FILETIME& t) {
  constexpr int64_t k1970 = 116'444'736'000'000'000, kLimit = 90'000'000'000'000'000;
  const uint64_t ticks = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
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
  bool list(const std::string& folder, NameSink& into) override {
    WIN32_FIND_DATAW fd{};
    HANDLE h = ::FindFirstFileExW((hostPath(folder) + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                  nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
      const std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      into.add(narrow(n), kindOf(fd.dwFileAttributes));
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return true;
  }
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
  // NTFS (and ReFS) stamp in 100 ns units from the system time, which moves once a clock tick;
  // FAT and exFAT in two-second steps. A network share's stamps are its server's.
  int64_t stampTick(const std::string& folder) override {
    std::wstring root(MAX_PATH + 1, L'\0');
    if (!::GetVolumePathNameW(hostPath(folder).c_str(), root.data(), static_cast<DWORD>(root.size()))) return 0;
    if (::GetDriveTypeW(root.c_str()) == DRIVE_REMOTE) return 0;
    // The file system's name asked through a handle to the folder itself: asked by the volume's
    // root, Wine reads the block device under it and says on standard error that it may not.
    const HANDLE h = ::CreateFileW(hostPath(folder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    wchar_t type[MAX_PATH + 1] = {};
    const BOOL named = ::GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, nullptr, type, MAX_PATH + 1);
    ::CloseHandle(h);
    if (!named) return 0;
    const std::wstring t = type;
    if (t == L"NTFS" || t == L"ReFS") {
      DWORD adjustment = 0, increment = 0;
      BOOL off = TRUE;
      const int64_t tick = ::GetSystemTimeAdjustment(&adjustment, &increment, &off) ? int64_t{increment} * 100 : 0;
      return std::max<int64_t>(tick, 100);
    }
    if (t == L"FAT" || t == L"FAT12" || t == L"FAT16" || t == L"FAT32" || t == L"exFAT") return 2'000'000'000;
    return 0;
  }
  void wait(int64_t ns) override { ::Sleep(static_cast<DWORD>((ns + 999'999) / 1'000'000)); }

 private:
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

}  // namespace cat

#endif
