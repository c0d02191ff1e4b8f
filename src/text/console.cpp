// Console records and line reads.
#include "text/console.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/status.h"

namespace cat {

Console::Console(ConsoleIo& io) : io_(io), shared_(io.inIsTerminal() && io.outIsTerminal()), flushOnly_([this] { flush(); }) {}

namespace {

// What goes before a record's text, by its carriage control and whether a line is pending; each
// with room to spare, so that it is copied as one 8-byte piece.
struct Lead {
  char bytes[8];
  size_t len;
};
// By carriage control (a new line, a blank line first, a new page, over the line), then by
// whether a line is pending.
constexpr Lead kLeads[4][2] = {{{"", 0}, {"\r\n", 2}},
                               {{"\r\n", 2}, {"\r\n\r\n", 4}},
                               {{"\r\n\f\b \r", 6}, {"\r\n\f\b \r", 6}},
                               {{"\r", 1}, {"\r", 1}}};
// Each character's carriage control: '0' a blank line first, '1' a new page, '+' over the line,
// anything else a new line.
constexpr std::array<uint8_t, 256> kControlOf = [] {
  std::array<uint8_t, 256> t{};
  t['0'] = 1;
  t['1'] = 2;
  t['+'] = 3;
  return t;
}();

const Lead& leadFor(char cc, bool linePending) { return kLeads[kControlOf[static_cast<uint8_t>(cc)]][linePending]; }

// The marks as they stand before a record, held apart from the bytes being written.
struct Marks {
  bool linePending, promptPending;
};

// k empty records (each shows one blank: after a prompt the blank itself, else its lead) at o;
// returns the end of what was put.
char* emptyRecords(char* o, size_t k, Marks& m) {
  for (size_t i = 0; i < k; ++i) {
    if (m.promptPending) {
      *o++ = ' ';
    } else if (m.linePending) {
      std::memcpy(o, "\r\n", 2);
      o += 2;
    }
    m = Marks{true, false};
  }
  return o;
}

// One record of len bytes (at least 1) at o, after its lead unless it continues a prompt;
// returns the end of what was put.
char* putRecord(char* o, const char* rec, size_t len, const Marks& m) {
  if (m.promptPending) {
    std::memcpy(o, rec, len);
    return o + len;
  }
  const Lead& l = leadFor(rec[0], m.linePending);
  std::memcpy(o, l.bytes, sizeof l.bytes);
  o += l.len;
  if (len > 1) std::memcpy(o, rec + 1, len - 1);
  return o + len - 1;
}

}  // namespace

Console::~Console() { push(); }

void Console::grow(size_t n) { piece_.resize(std::max(piece_.size() * 2, used_ + n)); }

void Console::push() {
  if (used_ == 0) return;
  io_.writeOut(std::string_view(piece_.data(), used_));
  used_ = 0;
}

void Console::writeRecords(const layout::Built& built) {
  emit(built.bytes.data(), built.ends.data(), built.size(), built.prompt);
}

void Console::emit(const char* bytes, const uint32_t* ends, size_t n, bool prompt) {
  if (n == 0) return;
  // The bytes are made in place at the end of what is held. A record adds at most 6 bytes to its
  // own (its lead for its carriage control) and one more when it is empty (it shows one blank);
  // the last lead copied takes 8 bytes.
  char* const base = room(ends[n - 1] + n * 7 + sizeof(Lead::bytes));
  char* o = base;
  Marks m{out().linePending, out().promptPending};
  const size_t last = ends[n - 1];
  if (last > 0 && (n == 1 || ends[n - 2] == 0)) {
    // The most common writes: one record, after none or only empty ones (breaks that open it).
    o = putRecord(emptyRecords(o, n - 1, m), bytes, last, m);
    out() = ConsoleMarks{true, prompt};
    used_ += static_cast<size_t>(o - base);
    return;
  }
  size_t from = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t to = ends[i];
    const char* rec = to == from ? " " : bytes + from;
    const size_t len = to == from ? 1 : to - from;
    from = to;
    o = putRecord(o, rec, len, m);
    m = Marks{true, false};
  }
  out() = ConsoleMarks{true, prompt};
  used_ += static_cast<size_t>(o - base);
}

bool Console::writeColumns(const layout::Prepared& p, const Word* row) {
  const size_t len = p.record.size();
  const size_t n = p.ends.size();
  if (len > 0 && p.firstField >= 1 && (n == 1 || p.ends[n - 2] == 0)) {
    // One record after none or only empty ones (breaks that open the layout, each showing its
    // blank): the record made straight after its lead.
    char* const base = room(len + (n - 1) * 2 + sizeof(Lead::bytes));
    Marks m{out().linePending, out().promptPending};
    char* o = emptyRecords(base, n - 1, m);
    if (m.promptPending) {
      layout::putColumns(p, row, 0, o);
      o += len;
    } else {
      const Lead& l = leadFor(p.record[0], m.linePending);
      std::memcpy(o, l.bytes, sizeof l.bytes);
      o += l.len;
      layout::putColumns(p, row, 1, o);
      o += len - 1;
    }
    out() = ConsoleMarks{true, p.prompt};
    used_ += static_cast<size_t>(o - base);
    return true;
  }
  // Several records: each after its lead, the fields put where their records went.
  constexpr size_t kMostRecords = 16;
  if (!p.fieldOpensRecord && n <= kMostRecords) {
    char* const base = room(len + n * 7 + sizeof(Lead::bytes));
    char* o = base;
    ConsoleMarks& m = out();
    std::ptrdiff_t shift[kMostRecords];
    size_t from = 0;
    for (size_t i = 0; i < n; ++i) {
      const size_t to = p.ends[i];
      const bool empty = to == from;  // shows one blank
      const char* rec = empty ? " " : p.record.data() + from;
      const size_t recLen = empty ? 1 : to - from;
      size_t skip = 0;  // the carriage control is not shown, but after a prompt
      if (!m.promptPending) {
        const Lead& l = leadFor(rec[0], m.linePending);
        std::memcpy(o, l.bytes, sizeof l.bytes);
        o += l.len;
        skip = 1;
      }
      std::memcpy(o, rec + skip, recLen - skip);
      shift[i] = (o - base) - static_cast<std::ptrdiff_t>(from + skip);
      o += recLen - skip;
      from = to;
      m.linePending = true;
      m.promptPending = false;
    }
    m.promptPending = p.prompt;
    layout::putFieldsAt(p, row, shift, base);
    used_ += static_cast<size_t>(o - base);
    return true;
  }
  // A field in the first column of a record: made whole first, then written as any.
  char made[512];
  if (len > sizeof made) return false;
  layout::putColumns(p, row, 0, made);
  emit(made, p.ends.data(), p.ends.size(), p.prompt);
  return true;
}

Word Console::readLine(std::string& data, const std::function<void()>& beforeWait) {
  ConsoleMarks& m = in();
  if (m.linePending && !m.promptPending) {
    std::memcpy(room(2), "\r\n", 2);
    used_ += 2;
  }
  m.promptPending = false;
  // What was written must be seen before the program waits; input that is there already is
  // read without a flush, so a piped script's output goes out in large writes.
  const LineRead got = io_.readLine(data, kLineLimit, beforeWait ? beforeWait : flushOnly_);
  m.linePending = false;
  if (got != LineRead::Line) {
    data.clear();
    return got == LineRead::End ? st::kEof : st::kReadFail;
  }
  // The line runs up to its first CR or LF.
  size_t end = data.size();
  if (const void* cr = std::memchr(data.data(), '\r', end)) end = static_cast<size_t>(static_cast<const char*>(cr) - data.data());
  if (const void* lf = std::memchr(data.data(), '\n', end)) end = static_cast<size_t>(static_cast<const char*>(lf) - data.data());
  data.resize(end);
  // A line that ends with Ctrl-Z just before its line end marks the end of input.
  if (!data.empty() && data.back() == '\x1a') return st::kEof;
  if (io_.inIsTerminal() && end > kTerminalLineMax) return st::kLineTooLong;
  return st::kOk;
}

bool Console::rawLine(std::string& line, size_t keep, const std::function<void()>& beforeWait) {
  return io_.readLine(line, keep, beforeWait ? beforeWait : flushOnly_) == LineRead::Line;
}

void Console::endLine() {
  if (out().linePending) {
    std::memcpy(room(2), "\r\n", 2);
    used_ += 2;
  }
  flush();
}

}  // namespace cat
