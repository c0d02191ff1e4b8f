// ADD's and DELETE's work on a named map.
#include "catalog/map_edits.h"

#include <algorithm>
#include <map>

#include "files/directory.h"
#include "files/format.h"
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
    // NAME.HD is looked for at the moment NAME was: the two forms are one lookup.
    io.shareNextLook();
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
  if (!map_type_legal(f.type)) return end(AddOutcome::IllegalType);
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

std::vector<NamedDelete> deleteNamedMaps(Run& run, std::span<const std::array<Word, 16>> names) {
  std::vector<NamedDelete> out(names.size());
  const int32_t last = run.last;
  using Key = std::array<Word, ENTRY_NAME_WORDS>;
  // The entries by FNDMAP's key (their first 8 characters unpacked), each key's in index order.
  std::vector<std::array<Word, DIR_ENTRY_WORDS>> entries(static_cast<size_t>(std::max<int32_t>(last, 1)) + 1);
  std::map<Key, std::vector<int32_t>> byKey;
  std::map<Key, size_t> next;  // per key, the first of its entries still there
  Word status = 0;
  if (run.counts.maps >= 1) {
    for (int32_t k = DIR_FIRST_MAP; k <= last; ++k) {
      auto& e = entries[static_cast<size_t>(k)];
      GETMAP(run.files, kProject, k, e, status);
      if (st::isError(status)) {
        for (NamedDelete& d : out) d.outcome = DeleteOutcome::EntryAccessFailed;
        return out;
      }
      std::array<Word, DIR_ENTRY_WORDS> copy = e;
      UNPKCH(copy, ENTRY_NAME_BYTES);
      Key key{};
      std::copy_n(copy.begin(), key.size(), key.begin());
      byKey[key].push_back(k);
    }
  }
  // Entries gone so far below an index (a Fenwick tree), for the index each has when its turn comes.
  std::vector<int32_t> goneBelow(static_cast<size_t>(std::max<int32_t>(last, 1)) + 1, 0);
  auto countGone = [&goneBelow](int32_t k) {
    int32_t c = 0;
    for (; k > 0; k -= k & -k) c += goneBelow[static_cast<size_t>(k)];
    return c;
  };
  auto markGone = [&goneBelow, last](int32_t k) {
    for (; k <= last; k += k & -k) ++goneBelow[static_cast<size_t>(k)];
  };
  std::vector<int32_t> gone;
  Word maps = run.counts.maps;
  for (size_t i = 0; i < names.size(); ++i) {
    NamedDelete& d = out[i];
    if (maps < 1) {
      d.outcome = DeleteOutcome::NoMaps;
      continue;
    }
    std::array<Word, 16> name = names[i];
    if (at(name, 1) > 256) UNPKCH(name, ENTRY_NAME_BYTES);  // as FNDMAP takes it
    Key key{};
    std::copy_n(name.begin(), key.size(), key.begin());
    const auto it = byKey.find(key);
    size_t& first = next[key];
    const int32_t k = it == byKey.end() || first >= it->second.size() ? 0 : it->second[first];
    const int32_t now = k == 0 ? 0 : k - countGone(k);
    if (k == 0 || now > std::min<int32_t>(maps + 1, DIR_LAST_INDEX_MAX)) {
      static const layout::Layout kNotThere{layout::lit(" *DELMAP* THIS MAP DOES NOT EXIST")};
      run.io.writeFormatted(run.files.conOut, kNotThere, {});
      d.outcome = DeleteOutcome::NotListed;
      continue;
    }
    ++first;
    markGone(k);
    gone.push_back(k);
    d.outcome = DeleteOutcome::Deleted;
    d.index = static_cast<Word>(now);
    d.removed = entries[static_cast<size_t>(k)];
    maps = wrap16(maps - 1);
  }
  if (gone.empty()) return out;
  DELENTS(run.files, run.last, run.counts.maps, gone, kProject, status);
  if (st::isError(status)) {
    for (NamedDelete& d : out)
      if (d.outcome == DeleteOutcome::Deleted) d.outcome = DeleteOutcome::EntryAccessFailed;
  }
  return out;
}

}  // namespace cat
