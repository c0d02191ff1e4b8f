// Paths and names between UTF-8 and the wide strings of the Win32 calls.
#include "platform/win_path.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <vector>

namespace cat {

// Turns UTF-8 paths into the wide form that Win32 calls take, and wide names back. Both
// conversions call Windows twice, first to measure and then to fill, and return early for an empty
// string, since the call fails on a length of 0. hostPath builds on wide: it cuts the path at its
// backslashes and joins the parts it keeps.
std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  // n counts UTF-16 units, not bytes: "é" is 2 bytes in s and 1 unit in w.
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
      if (parts.size() > 1) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    start = cut + 1;
  }
  // C:/a/./b/../c leaves the parts C:, a and c, which give \\?\C:\a\c.
  std::wstring out = L"\\\\?\\";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? L"\\" : L"") + parts[i];
  return out;
}

}  // namespace cat

#endif
