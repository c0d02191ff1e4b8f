// catsuite's standard output: written in pieces of 64 KiB, and the reason of the first write that
// failed kept (a full disk, /dev/full, a closed descriptor), so that main can end with exit status
// 2 and say why.
#pragma once

#include <streambuf>

namespace cat::tool {

class StdOutput final : public std::streambuf {
 public:
  // Standard output's C stream is made unbuffered: the pieces go out as they are.
  StdOutput();
  // errno of the write that failed; -1: one failed without a reason; 0: none failed.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();
  void note();
  int error_ = 0;
  char buf_[1 << 16];
};

}  // namespace cat::tool
