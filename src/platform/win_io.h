// Reads and writes at an offset on Windows, for the Windows host and its probe: the OVERLAPPED
// that names the offset, and one read of at most 1 GiB there.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace cat {

inline OVERLAPPED overlappedAt(uint64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}

// One ReadFile at offset: false with the error left for GetLastError (ERROR_HANDLE_EOF at the
// end of the file).
inline bool readAtOffset(HANDLE h, uint64_t offset, uint8_t* buf, size_t n, DWORD& got) {
  OVERLAPPED ov = overlappedAt(offset);
  got = 0;
  return ::ReadFile(h, buf, static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), &got, &ov) != 0;
}

}  // namespace cat

#endif
