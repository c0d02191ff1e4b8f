// The console dialogue: records shown with their carriage-control character, the line-pending
// and prompt-pending marks, and line reads from standard input.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"
#include "text/layout.h"
#include "text/word.h"

namespace cat {

struct ConsoleMarks {
  bool linePending = false;
  bool promptPending = false;
};

class Console {
 public:
  // The two sides share one pair of marks when standard input and standard output are both
  // terminals; otherwise each side keeps its own.
  explicit Console(ConsoleIo& io);

  // Writes the records of one formatted write, handed to the console in one piece. Each record
  // shows by its first character (carriage control: '0' a blank line first, '1' a new page, '+'
  // over the line, anything else a new line), its line end left pending for the next record or
  // read; after a prompt (the write's last record, when it is one) no line end comes at all.
  void writeRecords(const fmt::Built& built);
  // Reads one line for a formatted read: returns 0 with the line's data (the bytes before the
  // first CR or LF), -1 at the end of input (no more input, or a line ending in Ctrl-Z), or 6407
  // for a line of more than 131 characters typed at a terminal.
  Word readLine(std::string& data);
  // Raw bytes on standard output, marks untouched.
  void raw(const std::string& bytes) { io_.writeOut(bytes); }
  // A raw line from standard input (no marks, no prompt); false when no input is left.
  bool rawLine(std::string& line, size_t keep);
  // At every end of the program: CR LF when a line is pending on the output side.
  void endLine();
  bool outLinePending() const { return out().linePending; }
  ConsoleIo& io() { return io_; }

 private:
  ConsoleMarks& out() { return outMarks_; }
  const ConsoleMarks& out() const { return outMarks_; }
  ConsoleMarks& in() { return shared_ ? outMarks_ : inMarks_; }
  ConsoleIo& io_;
  bool shared_;
  std::string piece_;  // room for the console bytes of one write, kept from one write to the next
  ConsoleMarks outMarks_;
  ConsoleMarks inMarks_;
};

}  // namespace cat
