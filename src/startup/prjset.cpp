// Start-up and project selection.
#include "startup/prjset.h"

#include "files/directory.h"
#include "files/format.h"
#include "files/opnfil.h"
#include "startup/rdintr.h"
#include "startup/suite_format.h"
#include "text/status.h"

namespace cat {

using namespace layout;

namespace {
constexpr Word kCmdCh = FileTable::cmdCh;

std::vector<Word> lowBytes(CWords w, size_t n) {
  std::vector<Word> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = lowByte(at(w, static_cast<int32_t>(i + 1)));
  return out;
}
}  // namespace

void PRJSET(Run& run, Word& status) {
  IoSystem& io = run.io;
  const Word out = run.in.conOut;
  Word restart = 1;  // resume the project named by the suite's files without asking
  RDINTR(run);

  // One session per project: the lock is taken before any file is deleted, written or created,
  // and held to the program's end.
  const std::string projectFile = MKFNAM(run.paths.project);
  if (static_cast<uint8_t>(projectFile[0]) >= '0' && !io.lockSession(projectFile)) {
    const std::string shown = projectFile.substr(0, projectFile.find_last_not_of(' ') + 1);
    io.console().io().writeErr("catmnt: project file " + shown + " is in use by another session\r\n");
    throw ProgramExit{1};
  }

  std::array<Word, 25> cmdName{};
  setText(cmdName, "CMDLINE");
  OPNFIL(io, kCmdCh, cmdName, 1, 0, 0, status);
  run.line.text.fill(0);
  if (status == 0) {
    Word unused = 0;
    std::vector<Word*> dests{&restart, &unused};
    for (Word& w : run.line.text) dests.push_back(&w);
    io.must(io.readFormatted(kCmdCh, suitefmt::cmdlineLayout(), dests), Op::Read, kCmdCh);
    // A CMDLINE that stays would run its typed-ahead line again at the next start: a removal
    // that fails ends the program with the report, before the line runs. (The name is taken
    // while the channel still has it.)
    const std::string cmdFile = io.nameOf(kCmdCh);
    if (const Word s = io.close(kCmdCh, Disposition::Delete); s != 0) io.fatal(s, Op::Close, cmdFile);
    run.line.pos = 0;
  }

  if (emptyText(run.paths.dir)) {
    io.writeFree(kDefaultChannel, {});
    io.writeFree(kDefaultChannel, {" *Error* - Use the OPEN command to create a "});
    io.writeFree(kDefaultChannel, {" project catalog."});
    status = kNoProject;
    return;
  }

  bool ask = true;
  if (lowByte(restart) != 0) {
    if (emptyText(run.paths.project)) {
      io.writeFormatted(out, {lit(" "), lit("* ERROR * - RESTART NOT ALLOWED - NO PATH TO "), lit("<.DT> LAST USED")}, {});
    } else if (emptyText(run.line.text)) {
      ask = false;
    }
  }
  if (ask) {
    std::array<Word, 12> answer{};
    if (!emptyText(run.line.text)) {
      GTWORD(run.in, run.line.text, answer, run.line.pos);
    } else {
      io.writeFormatted(out, {nl, nl, lit(" ENTER PROJECT NAME :"), noEnd}, {});
      Word pos = 0, last = 0;
      READIN(run.in, answer, 12, pos, last);
    }
    // The answer is not used: the project is the one that the suite's files name.
    run.line.pos = 1;
  }

  OPNFIL(io, run.table.auxCh, run.table.auxNames, 1, 512, 2, status);
  if (status != 0) {
    io.writeFree(kDefaultChannel, {});
    io.writeFree(kDefaultChannel, {"Use OPEN Command to Open a project first"});
    status = kNoAuxFile;
    return;
  }
  // A record 1 that the file does not hold whole is written back as the read left it: the bytes
  // it has, zeros after them. One that cannot be read is left as it is: the fault may pass, and
  // zeros would lose what it holds.
  std::array<uint8_t, 512> auxRecord{};
  if (io.readDirect(run.table.auxCh, 1, auxRecord) == st::kEof) {
    io.must(io.writeDirect(run.table.auxCh, 1, auxRecord), Op::Write, run.table.auxCh);
    io.must(io.syncChannel(run.table.auxCh), Op::Write, run.table.auxCh);
  }
  status = io.close(run.table.auxCh, Disposition::Keep);

  Word first = 0, last = 0, maps = 0;
  if (!emptyText(run.paths.master)) {
    OPNFIL(io, run.table.masterCh, run.paths.master, 1, DIR_RECORD_BYTES, 2, status);
    if (status == 0) TREDIR(run.files, first, last, maps, run.table.masterCh, run.paths.master, status);
  }
  if (emptyText(run.paths.project)) return;

  OPNFIL(io, run.table.projCh, run.paths.project, 1, DIR_RECORD_BYTES, 2, status);
  if (status != 0) {
    io.writeFormatted(out, {nl, lit(" "), lit("* ERROR * - UNABLE TO OPEN "), lit("PROJECT CATALOG.:"), A(1).times(8)},
                      {CWords(lowBytes(run.paths.project, 8))});
    io.writeFree(kDefaultChannel, {" Use the Open command to create a new project "});
    io.writeFree(kDefaultChannel, {" catalog"});
    status = kNoProject;
    return;
  }
  TREDIR(run.files, first, last, maps, run.table.projCh, run.paths.project, status);
  run.counts.maps = maps;

  size_t k = 0;
  for (size_t i = 1; i <= 12; ++i)
    if (at(run.paths.project, static_cast<int32_t>(i)) == '.') k = i - 1;
  io.writeFormatted(kDefaultChannel, {nl, lit(" Current Project ="), A(1).times(12)},
                    {CWords(lowBytes(run.paths.project, k))});
}

}  // namespace cat
