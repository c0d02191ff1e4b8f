// What the machine's console does alike on POSIX and Windows: the output held until a flush,
// handed to the OS's write of standard output in one piece.
#include "platform/system_console.h"

namespace cat {

void SystemConsole::flush() {
  if (out_.empty()) return;
  writeStdout(out_.data(), out_.size());
  out_.clear();
}

void SystemConsole::flushWith(std::string_view bytes) {
  if (!out_.empty()) {
    out_ += bytes;
    return flush();
  }
  if (!bytes.empty()) writeStdout(bytes.data(), bytes.size());
}

}  // namespace cat
