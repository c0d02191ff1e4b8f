// The folder listings' calls to the machine on Windows.
#include "platform/folder_os.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>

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
