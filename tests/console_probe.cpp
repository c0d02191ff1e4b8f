// A small console exchange on the process's real standard streams, for the terminal test: a
// prompt, one line read, one record.
#include "io/iosys.h"
#include "platform/system_console.h"
#include "platform/system_host.h"

int main() {
  cat::SystemConsole fd;
  cat::SystemHost host(".", {}, fd);
  cat::Console con(fd);
  cat::IoSystem io(host, con);
  using namespace cat::layout;
  io.writeFormatted(6, {lit(" NAME? "), noEnd}, {});
  cat::Word w = 0;
  io.readFormatted(5, {A(1)}, {&w});
  io.writeFormatted(6, {lit(" GOT "), A(1)}, {cat::CWords(&w, 1)});
  io.programEnd(0);
  return 0;
}
