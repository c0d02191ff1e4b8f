// catsuite's standard output.
#include "std_output.h"

#include <cerrno>
#include <cstdio>

namespace cat::tool {

// Making the C stream unbuffered leaves buf_ as the only buffer, so a failure shows at the fwrite
// of the piece itself.
StdOutput::StdOutput() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  setp(buf_, buf_ + sizeof buf_);
}

StdOutput::int_type StdOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

int StdOutput::sync() {
  if (drain() && std::fflush(stdout) == 0) return 0;
  note();
  return -1;
}

// The put area is reset before writing, so a failed piece is dropped; once error_ is set, later
// pieces are discarded unwritten.
bool StdOutput::drain() {
  const size_t n = static_cast<size_t>(pptr() - pbase());
  setp(buf_, buf_ + sizeof buf_);
  if (n == 0 || error_ != 0) return error_ == 0;
  errno = 0;
  if (std::fwrite(buf_, 1, n, stdout) != n) {
    note();
    return false;
  }
  return true;
}

void StdOutput::note() {
  if (error_ == 0) error_ = errno != 0 ? errno : -1;
}

}  // namespace cat::tool
