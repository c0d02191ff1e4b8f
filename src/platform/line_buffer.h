// The line buffer of the consoles on the process's own standard input.
#pragma once

#include <algorithm>
#include <string>

namespace cat {

// Input bytes cut into lines, for the consoles on the process's own standard input: a line runs
// up to and including LF (a last line without LF is a line).
class LineBuffer {
 public:
  // `more` appends the next bytes to its argument and returns false at the end of the input.
  // At most `keep` bytes of the line are kept; the rest of it is read and dropped.
  template <class More>
  bool readLine(std::string& line, size_t keep, More more) {
    line.clear();
    bool any = false;
    for (;;) {
      if (pos_ >= in_.size()) {
        in_.clear();
        pos_ = 0;
        if (!more(in_)) return any;
      }
      any = true;
      const size_t lf = in_.find('\n', pos_);
      const size_t end = lf == std::string::npos ? in_.size() : lf + 1;
      if (line.size() < keep) line.append(in_, pos_, std::min(end - pos_, keep - line.size()));
      pos_ = end;
      if (lf != std::string::npos) return true;
    }
  }
  bool holdsLine() const { return in_.find('\n', pos_) != std::string::npos; }

 private:
  std::string in_;
  size_t pos_ = 0;
};

}  // namespace cat
