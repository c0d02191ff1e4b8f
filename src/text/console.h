// The console dialogue: records shown with their carriage-control character, the line-pending
// and prompt-pending marks, and line reads from standard input.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "text/layout.h"
#include "text/word.h"

namespace cat {

// The most characters kept of one line that is read, from the console or from a text file
// (the rest of a longer line is read and dropped), and the longest line that may be typed at
// a terminal.
constexpr size_t kLineLimit = 4096;
constexpr size_t kTerminalLineMax = 131;

struct ConsoleMarks {
  bool linePending = false;
  bool promptPending = false;
};

class Console {
 public:
  // The two sides share one pair of marks when standard input and standard output are both
  // terminals; otherwise each side keeps its own.
  explicit Console(ConsoleIo& io);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes the records of one formatted write, handed to the console in one piece. Each record
  // shows by its first character (carriage control: '0' a blank line first, '1' a new page, '+'
  // over the line, anything else a new line), its line end left pending for the next record or
  // read; after a prompt (the write's last record, when it is one) no line end comes at all.
  void writeRecords(const layout::Built& built);
  // The same for a layout of fixed columns, from its fields' words (as layout::rowOfWords gives
  // them), built straight into the console's bytes; false, with nothing written, for records
  // too long to be made so (the caller then builds them).
  bool writeColumns(const layout::Prepared& p, const Word* row);
  // Bytes written and not flushed yet.
  size_t pendingOut() const { return used_ + (handed_ ? io_.pendingOut() : 0); }
  // Reads one line for a formatted read: returns 0 with the line's data (the bytes before the
  // first CR or LF), st::kEof at the end of input (no more input, or a line ending in Ctrl-Z),
  // st::kLineTooLong for a line of more than kTerminalLineMax characters typed at a terminal, or
  // st::kReadFail when standard input cannot be read. What was written is seen before the program waits: beforeWait, when given,
  // comes right before a read that would wait (see ConsoleIo::readLine) and is to flush the
  // console; without it the console flushes itself there.
  Word readLine(std::string& data, const std::function<void()>& beforeWait = {});
  // Raw bytes on standard output, marks untouched.
  void raw(const std::string& bytes) {
    push();
    handed_ = true;
    io_.writeOut(bytes);
  }
  // A raw line from standard input (no marks, no prompt); false when no input is left or it
  // cannot be read. beforeWait as for readLine.
  bool rawLine(std::string& line, size_t keep, const std::function<void()>& beforeWait = {});
  // Whether what was flushed reached standard output.
  OutState outState() const { return io_.outState(); }
  // At every end of the program: CR LF when a line is pending on the output side.
  void endLine();
  bool outLinePending() const { return out().linePending; }
  // Every byte written so far out of the program.
  void flush() {
    io_.flushWith(std::string_view(piece_.data(), used_));
    used_ = 0;
    handed_ = false;
  }
  // The console itself, with every byte written so far handed to it.
  ConsoleIo& io() {
    push();
    handed_ = true;  // what is done with it is not known here
    return io_;
  }

 private:
  ConsoleMarks& out() { return outMarks_; }
  const ConsoleMarks& out() const { return outMarks_; }
  ConsoleMarks& in() { return shared_ ? outMarks_ : inMarks_; }
  ConsoleIo& io_;
  bool shared_;
  // The bytes of the writes since the last hand-over to the console, made in place: records
  // are written here and handed over in one piece before the console is used otherwise.
  char* room(size_t n) {  // room for n more bytes past those held
    if (piece_.size() - used_ < n) grow(n);
    return piece_.data() + used_;
  }
  void grow(size_t n);
  // The records that end at each of ends in bytes, the last a prompt or not.
  void emit(const char* bytes, const uint32_t* ends, size_t n, bool prompt);
  void push();           // hands what is held to the console
  std::string piece_;    // a buffer that only grows
  size_t used_ = 0;      // the bytes of it that are held
  bool handed_ = false;  // the console may hold bytes of its own (handed over since the last flush)
  ConsoleMarks outMarks_;
  ConsoleMarks inMarks_;
  const std::function<void()> flushOnly_;  // before a read that would wait, when the caller gives nothing
};

}  // namespace cat
