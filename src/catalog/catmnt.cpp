// The main program and its menu.
#include "catalog/catmnt.h"

#include <array>
#include <string>

#include "catalog/commands.h"
#include "files/directory.h"
#include "startup/prjset.h"
#include "text/status.h"

namespace cat {

using namespace layout;

namespace {

// FINISH: the MASTER directory file is closed; the program's normal end follows.
void finish(Run& run) { run.io.close(run.table.masterCh, Disposition::Keep); }

// What the menu loop does after a command.
enum class After { Menu, End };

// One menu command: the choice that runs it, its name on the menu (empty: not on the menu) and
// the command itself.
struct MenuCommand {
  Word choice;
  const char* name;
  After (*run)(Run&);
};

// The menu in the order it is shown. 6 is not offered, yet a typed 6 reaches ADD as 2 does.
constexpr MenuCommand kMenuCommands[] = {
    {1, "FINISH", [](Run& run) { finish(run); return After::End; }},
    {2, "ADD", [](Run& run) { cmdAdd(run); return After::Menu; }},
    {3, "FIND", [](Run& run) { cmdFind(run); return After::Menu; }},
    {4, "LIST", [](Run& run) { cmdList(run); return After::Menu; }},
    {5, "DELETE", [](Run& run) { cmdDelete(run); return After::Menu; }},
    {6, "", [](Run& run) { cmdAdd(run); return After::Menu; }},
};

// The command a choice runs, or none for a choice the menu does not know.
const MenuCommand* commandFor(Word choice) {
  for (const MenuCommand& c : kMenuCommands)
    if (c.choice == choice) return &c;
  return nullptr;
}

// The menu's prompt text, " 1-FINISH 2-ADD ... ", from the commands that are on the menu.
const std::string& menuText() {
  static const std::string text = [] {
    std::string s;
    for (const MenuCommand& c : kMenuCommands)
      if (*c.name != '\0') s.append(" ").append(std::to_string(c.choice)).append("-").append(c.name);
    s.append(" ");
    return s;
  }();
  return text;
}

// The map count with the project file's name, and the menu.
const Layout kCount{nl, lit(" "), I(5), lit(" MAPS IN PROJECT FILE: "), A(1).times(25)};
const Layout kMenu{lit("      "), lit(menuText()), noEnd};

void menuLoop(Run& run) {
  IoSystem& io = run.io;
  Word status = 0;
  PRJSET(run, status);
  // A project file that holds part of a header is an error, not a normal stop.
  if (status != 0) io.stop(status == kDirCutShort ? 1 : 0);
  run.last = static_cast<Word>(run.counts.maps + 1);
  GTWORD(run.in, run.line.text, run.choiceWord, run.line.pos);
  for (;;) {
    // The count, then the project file's name a character a field.
    std::array<Word, 26> row;
    row[0] = run.counts.maps;
    for (size_t i = 0; i < 25; ++i) row[i + 1] = lowByte(run.paths.project[i]);
    io.writeRow(kConsole, kCount, row);
    Word convPos = 1;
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
    Word choice = 0;
    NEWLIN(run.in, run.choiceWord, choice, convPos);
    run.choiceWord[0] = 0;
    const MenuCommand* command = commandFor(choice);
    if (command == nullptr) continue;  // not a choice of the menu: the menu is shown again
    if (command->run(run) == After::End) return;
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
