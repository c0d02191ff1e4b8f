// The line buffer of the consoles on the process's own standard input.
#pragma once

#include <algorithm>
#include <string>

#include "platform/host.h"

namespace cat {

// Input bytes cut into lines, for the consoles on the process's own standard input: a line runs
// up to and including LF (a last line without LF is a line).
class LineBuffer {
 public:
  // What the next read of the input gave.
  enum class Got { Bytes, End, Failed };
  // `more` appends the next bytes to its argument (it waits for them when none are there). At
  // most `keep` bytes of the line are kept; the rest of it is read and dropped, and `full` is
  // called once when the part held reaches `keep`. A read that ends or fails after part of a
  // line gives that part as a line; the next read tries again.
  template <class More, class Full>
  LineRead readLine(std::string& line, size_t keep, More more, Full full) {
    line.clear();
    bool any = false;
    bool told = false;
    for (;;) {
      if (pos_ >= in_.size()) {
        in_.clear();
        pos_ = 0;
        const Got got = more(in_);
        if (got != Got::Bytes) return any ? LineRead::Line : got == Got::End ? LineRead::End : LineRead::Failed;
      }
      any = true;
      const size_t lf = in_.find('\n', pos_);
      const size_t end = lf == std::string::npos ? in_.size() : lf + 1;
      if (line.size() < keep) line.append(in_, pos_, std::min(end - pos_, keep - line.size()));
      pos_ = end;
      if (lf != std::string::npos) return LineRead::Line;
      if (!told && line.size() >= keep) {
        told = true;
        full();
      }
    }
  }

 private:
  std::string in_;
  size_t pos_ = 0;
};

}  // namespace cat
