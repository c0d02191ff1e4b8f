// catmnt: maintains the project catalog of the working directory.
#include <cstdio>
#include <string>
#include <vector>

#include "catalog/catmnt.h"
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
    "Exit status: 0 after FINISH, at the end of the input or after a stop; 1 after an error report.\n";
}

int main(int argc, char** argv) {
  std::vector<std::string> args = cat::commandLine(argc, argv);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::fputs("catmnt " CATMNT_VERSION "\n" "License: MIT (Expat)\n", stdout);
    return 0;
  }
  cat::SystemConsole console;
  cat::SystemHost host(".", std::move(args), console);
  const int code = cat::CATMNT(host);
  console.flush();
  return code;
}
