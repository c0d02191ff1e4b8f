// catmnt: maintains the project catalog of the working directory.
#include <unistd.h>

#include <string>
#include <vector>

#include "catalog/catmnt.h"
#include "platform/consoles.h"
#include "platform/posix_host.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  cat::FdConsole console;
  cat::PosixHost host(".", std::move(args), console);
  const int code = cat::CATMNT(host);
  console.flush();
  return code;
}
