// Console records and line reads.
#include "text/console.h"

namespace cat {

Console::Console(ConsoleIo& io) : io_(io), shared_(io.inIsTerminal() && io.outIsTerminal()) {}

void Console::writeRecord(std::string_view record, bool prompt) {
  const std::string_view rec = record.empty() ? std::string_view(" ") : record;
  ConsoleMarks& m = out();
  if (m.promptPending) {
    io_.writeOut(rec);
  } else {
    const char cc = rec[0];
    std::string_view before;
    if (m.linePending) {
      switch (cc) {
        case '0': before = "\r\n\r\n"; break;
        case '1': before = "\r\n\f\b \r"; break;
        case '+': before = "\r"; break;
        default: before = "\r\n"; break;
      }
    } else {
      switch (cc) {
        case '0': before = "\r\n"; break;
        case '1': before = "\r\n\f\b \r"; break;
        case '+': before = "\r"; break;
        default: break;
      }
    }
    io_.writeOut(before);
    io_.writeOut(rec.substr(1));
  }
  m.linePending = true;
  m.promptPending = prompt;
}

Word Console::readLine(std::string& data) {
  ConsoleMarks& m = in();
  if (m.linePending && !m.promptPending) io_.writeOut("\r\n");
  m.promptPending = false;
  // What was written must be seen before the program waits; input that is there already is
  // read without a flush, so a piped script's output goes out in large writes.
  if (!io_.inputReady()) io_.flush();
  const bool got = io_.readLine(data, 4096);
  m.linePending = false;
  if (!got) {
    data.clear();
    return -1;
  }
  size_t end = data.find_first_of("\r\n");
  if (end == std::string::npos) end = data.size();
  data.resize(end);
  // A line that ends with Ctrl-Z just before its line end marks the end of input.
  if (!data.empty() && data.back() == '\x1a' && end == data.size()) return -1;
  if (io_.inIsTerminal() && end > 131) return 6407;
  return 0;
}

bool Console::rawLine(std::string& line, size_t keep) {
  if (!io_.inputReady()) io_.flush();
  return io_.readLine(line, keep);
}

void Console::endLine() {
  if (out().linePending) io_.writeOut("\r\n");
  io_.flush();
}

}  // namespace cat
