// Paths and names between UTF-8 and the wide strings of the Win32 calls, for the Windows host,
// its folder listings and its command line.
#pragma once

#ifdef _WIN32

#include <string>

namespace cat {

std::wstring wide(const std::string& s);
std::string narrow(const std::wstring& w);
// The path as Windows takes it without reading any part of it as a device (CON, NUL, AUX...):
// absolute, its "." and ".." parts taken away, behind the \\?\ prefix.
std::wstring hostPath(const std::string& path);

}  // namespace cat

#endif
