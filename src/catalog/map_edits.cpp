// ADD's and DELETE's work on a named map.
#include "catalog/map_edits.h"

#include "files/directory.h"
#include "files/opnfil.h"
#include "text/status.h"

namespace cat {

AddOutcome addNamedMap(Run& run, Words name, AddSink& sink, AddFacts& f) {
  IoSystem& io = run.io;
  auto end = [&](AddOutcome o) {
    sink.ended(o, f);
    return o;
  };
  // A header whose count is below 1 over entries that hold maps: adding at entry 2 would write
  // over the first of them, so nothing is written until the header is mended.
  if (mapsPastBadHeader(run.files, kProject)) return end(AddOutcome::DamagedHeader);

  Word freeSlot = 0;
  FNDMAP(run.files, run.counts.maps, name, kProject, f.found, freeSlot);
  if (f.found != 0) return end(AddOutcome::AlreadyListed);

  Word& status = f.status;
  io.onlyReads(kMapCh);  // a map file is read, never written
  GTNAM(io, kConsole, run.names, -1, 0, name, f.fileName, status);
  OPNFIL(io, kMapCh, f.fileName, 1, MAP_RECORD_BYTES, 2, status);
  if (status != 0) {
    GTNAM(io, kConsole, run.names, -1, 5, name, f.fileName, status);
    OPNFIL(io, kMapCh, f.fileName, 1, MAP_RECORD_BYTES, 2, status);
    if (status != 0) return end(AddOutcome::NoMapFile);
  }

  auto& header = f.header;
  RDBLK(run.files, kMapCh, 1, Words(header).subspan(0, MAP_RECORD_WORDS), status);
  if (status == 0) RDBLK(run.files, kMapCh, 2, Words(header).subspan(MAP_RECORD_WORDS, MAP_RECORD_WORDS), status);
  if (status != 0) {
    end(AddOutcome::NoWholeHeader);
    io.close(kMapCh, Disposition::Keep);
    return AddOutcome::NoWholeHeader;
  }
  io.close(kMapCh, Disposition::Keep);

  f.type = at(header, MAP_TYPE_WORD);
  sink.headerRead(f);
  if (f.type < 1 || f.type > 18) return end(AddOutcome::IllegalType);
  ADDMAP(run.files, run.last, run.counts.maps, name, header, kProject, status);
  if (status == kDirFull) return end(AddOutcome::DirectoryFull);
  if (status != 0) return end(AddOutcome::EntryAccessFailed);
  f.index = run.last;
  return end(AddOutcome::Added);
}

DeleteOutcome deleteNamedMap(Run& run, Words name, Word& index, Words removed) {
  const bool none = run.counts.maps < 1;
  Word status = 0;
  DELMAP(run.files, run.last, run.counts.maps, name, kProject, status, &index, removed);
  if (none) return DeleteOutcome::NoMaps;
  if (status == kNotListed && index == 0) return DeleteOutcome::NotListed;
  if (status != 0) return DeleteOutcome::EntryAccessFailed;
  return DeleteOutcome::Deleted;
}

}  // namespace cat
