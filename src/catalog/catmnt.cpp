// The main program and its menu.
#include "catalog/catmnt.h"

#include "catalog/commands.h"
#include "files/directory.h"
#include "startup/prjset.h"
#include "text/status.h"

namespace cat {

using namespace fmt;

namespace {

// FINISH: the MASTER directory file is closed; the program's normal end follows.
void finish(Run& run) { run.status = run.io.close(run.table.masterCh, Disposition::Keep); }

void menuLoop(Run& run) {
  IoSystem& io = run.io;
  run.status = 0;
  PRJSET(run, run.status);
  // A project file that holds part of a header is an error, not a normal stop.
  if (run.status != 0) io.stop(run.status == kDirCutShort ? 1 : 0);
  run.last = static_cast<Word>(run.counts.maps + 1);
  GTWORD(run.in, run.line.text, run.choiceWord, run.line.pos);
  for (;;) {
    std::array<Word, 25> name{};
    for (size_t i = 0; i < 25; ++i) name[i] = lowByte(run.paths.project[i]);
    static const Layout kCount{nl, lit(" "), I(5), lit(" MAPS IN PROJECT FILE: "), A(1).times(25)};
    static const Layout kMenu{lit("      "), lit(" 1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE "), noEnd};
    io.writeFormatted(kConsole, kCount, {run.counts.maps, CWords(name)});
    run.convPos = 1;
    if (emptyText(run.choiceWord)) {
      io.writeFormatted(kConsole, kMenu, {});
      CLRBUF(run.line.text, 80);
      Word last = 0;
      READIN(run.in, run.line.text, run.line.len, run.line.pos, last);
      const Word rs = run.in.lastStatus;
      // No more input (or an input file read past its end, or one that cannot be read): the
      // session ends as FINISH ends it.
      if (st::isEndOfInput(rs)) return finish(run);
      if (st::isError(rs) && rs != st::kLineTooLong) {
        io.writeFormatted(kConsole, {lit(" *READIN*  ERROR"), I(5), lit(" READING FROM CHANNEL "), I(5)},
                          {rs, run.in.conIn});
        return finish(run);
      }
      GTWORD(run.in, run.line.text, run.choiceWord, run.line.pos);
    }
    NEWLIN(run.in, run.choiceWord, run.choice, run.convPos);
    run.choiceWord[0] = 0;
    if (run.choice < 1 || run.choice > 6) continue;
    switch (run.choice) {
      case 1: return finish(run);
      case 3: cmdFind(run); break;
      case 4: cmdList(run); break;
      case 5: cmdDelete(run); break;
      default: cmdAdd(run); break;  // 2, and 6, which the menu does not offer, add a map
    }
  }
}

}  // namespace

int CATMNT(Host& host) {
  Console console(host.console());
  IoSystem io(host, console);
  Run run(io);
  int code = 0;
  try {
    menuLoop(run);
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  return io.programEnd(code);
}

}  // namespace cat
