// catmnt: maintains the project catalog of the working directory.
#include <string>
#include <vector>

#include "catalog/catmnt.h"
#include "io/iosys.h"
#include "platform/system_console.h"
#include "platform/system_host.h"

namespace {
const char* const kUsage =
    "usage: catmnt [FILE...]\n"
    "Maintains the project catalog of the current working directory: the project named by the\n"
    "suite's files (INTRPROC, the project's .IP state file, CMDLINE). Menu: 1-FINISH 2-ADD 3-FIND\n"
    "4-LIST 5-DELETE; a command and a map name may be typed on one line (2 ROADS).\n"
    "FILE words name the files that the program opens without a name, in order (for example the\n"
    "input file when the state file names a console input channel above 6).\n"
    "Exit status: 0 after FINISH, at the end of the input or after a stop (but the stop on a\n"
    "project file that holds part of a header: 1); 1 after an error report on standard error, when\n"
    "another session uses the project, and when standard output cannot be written.\n";
// CATMNT_VERSION must expand to a string literal, since it is joined to its neighbours at compile
// time.
const char* const kVersion = "catmnt " CATMNT_VERSION "\n" "License: MIT (Expat)\n";
}  // namespace

int main(int argc, char** argv) {
  cat::SystemConsole console;  // first of all: it keeps the standard streams' places
  std::vector<std::string> args = cat::commandLine(argc, argv);
  const bool sole = args.size() == 1;
  // The options count only as the sole argument: given --help and a second word, both go on to the
  // host as FILE words.
  const char* shown = sole && (args[0] == "--help" || args[0] == "-h") ? kUsage : sole && args[0] == "--version" ? kVersion : nullptr;
  if (shown != nullptr) {
    console.writeOut(shown);
    console.flush();
    // Asked after the flush, so that a failed write of the text shows in the state; Refused is
    // also reported, and any state but Written exits with 1.
    const cat::OutState out = console.outState();
    if (out.kind == cat::OutState::Refused) console.writeErr(cat::outputRefused(out.reason));
    return out.kind == cat::OutState::Written ? 0 : 1;
  }
  // The host is built after the console and so is destroyed before it; args is moved from here and
  // must not be read below.
  cat::SystemHost host(".", std::move(args), console);
  const int code = cat::CATMNT(host);
  console.flush();
  return code;
}
