// Reading the inter-process file and the project state file, by the layouts of suite_format.h.
#include "startup/rdintr.h"

#include <algorithm>

#include "files/opnfil.h"
#include "io/coding.h"
#include "io/status.h"
#include "startup/suite_format.h"

namespace cat {

namespace {

// Restores the program's state from two files, read record by record in a fixed order. RDINTR
// takes the paths from INTRPROC, makes the state file's name from the project path just read and
// passes it to RDSTAT, which reads the path records again along with counts, names and the console
// input channel. A file that does not open ends its reader quietly, but a failed read or a record
// that is too short ends the program. Apart from the path and counts records, what RDSTAT reads is
// also kept in run.carried, in file order.
constexpr Word kIntrCh = FileTable::intrCh;
constexpr Word kStateCh = FileTable::stateCh;

// One record, which must hold at least `need` bytes; any failure ends the program.
std::vector<uint8_t> record(Run& run, Word ch, size_t need) {
  std::vector<uint8_t> rec;
  run.io.must(run.io.readSeq(ch, rec), Op::Read, ch);
  if (rec.size() < need) run.io.fatal(st::kListTooLong, Op::Read, run.io.nameOf(ch));
  return rec;
}

void words(const std::vector<uint8_t>& rec, size_t offset, Words dst) {
  decodeWords(std::span<const uint8_t>(rec).subspan(std::min(offset, rec.size())), dst);
}

// A count word and as many words as it says, up to the capacity; the rest of the record is skipped.
std::vector<uint8_t> countedRecord(Run& run, Word ch, size_t capacity, Word& count) {
  std::vector<uint8_t> rec;
  run.io.must(run.io.readSeq(ch, rec), Op::Read, ch);
  if (rec.size() < 2) run.io.fatal(st::kListTooLong, Op::Read, run.io.nameOf(ch));
  count = getWord(rec.data());
  // A count of 5 with a capacity of 3 gives n = 3, so 8 bytes must be there and are kept; a count
  // of 0 or less keeps just the count word. count itself goes back to the caller unclamped.
  const size_t n = count > 0 ? std::min(static_cast<size_t>(count), capacity) : 0;
  if (rec.size() < 2 + 2 * n) run.io.fatal(st::kListTooLong, Op::Read, run.io.nameOf(ch));
  rec.resize(2 + 2 * n);
  return rec;
}

// The five path records, which INTRPROC and the state file hold alike.
void readPaths(Run& run, Word ch) {
  const auto first = record(run, ch, suitefmt::kMasterRecordBytes);
  words(first, 0, run.paths.master);
  run.paths.carried = getWord(&first[suitefmt::kCarriedAt]);
  words(record(run, ch, suitefmt::kProjectRecordBytes), 0, run.paths.project);
  words(record(run, ch, suitefmt::kDirRecordBytes), 0, run.paths.dir);
  words(record(run, ch, suitefmt::kAuxRecordBytes), 0, run.table.aux());
  words(record(run, ch, suitefmt::kAuxRecordBytes), 0, run.table.aux2());
}

// These tie the arrays to the record layouts: a size changed on one side alone stops the build.
static_assert(std::tuple_size_v<decltype(PathBlock::master)> == suitefmt::kPathWords);
static_assert(std::tuple_size_v<decltype(PathBlock::project)> == suitefmt::kPathWords);
static_assert(std::tuple_size_v<decltype(PathBlock::dir)> == suitefmt::kDirWords);
static_assert(std::tuple_size_v<decltype(FileTable::auxNames)> == 2 * suitefmt::kAuxWords);
static_assert(std::tuple_size_v<decltype(InputLine::text)> == suitefmt::kCmdCodes);

}  // namespace

// CAT.DT gives CAT.IP. With twelve characters and no full stop, stopAt stays 13 and .IP takes
// places 13 to 15, within the 25 words; a blank name gives .IP alone.
std::array<Word, 25> stateFileName(CWords project) {
  std::array<Word, 25> work{};
  int stopAt = 13;
  for (int i = 1; i <= 12; ++i) {
    const Word w = at(project, i);
    if (w == '.') {
      stopAt = i;
      break;
    }
    if (w == 0 || w == ' ') {  // a name that ends early without a full stop takes .IP after it
      stopAt = i;
      break;
    }
    work[static_cast<size_t>(i - 1)] = w;
  }
  put(work, stopAt, '.');
  put(work, stopAt + 1, 'I');
  put(work, stopAt + 2, 'P');
  return work;
}

void RDINTR(Run& run) {
  std::array<Word, 25> name{};
  setText(name, "INTRPROC");
  Word status = 0;
  run.io.onlyReads(kIntrCh);
  OPNFIL(run.io, kIntrCh, name, 1, 0, 1, status);
  if (status != 0) return;
  readPaths(run, kIntrCh);
  run.line.pos = 0;
  run.line.text.fill(0);
  run.io.close(kIntrCh, Disposition::Keep);
  RDSTAT(run, stateFileName(run.paths.project));
}

void RDSTAT(Run& run, CWords name) {
  Word status = 0;
  run.io.onlyReads(kStateCh);
  OPNFIL(run.io, kStateCh, name, 1, 0, 1, status);
  if (status != 0) return;
  // Cleared only once the file is open, so without a state file the earlier records stay.
  run.carried.clear();
  for (size_t k = 1; k <= suitefmt::kStateRecords; ++k) {
    if (k == suitefmt::kStateFirstPathRecord) {
      readPaths(run, kStateCh);
      // readPaths has taken five records; k moves to the last of them and the loop's own step
      // passes it, so kPathRecords must match what readPaths reads.
      k += suitefmt::kPathRecords - 1;
      continue;
    }
    if (k == suitefmt::kStateNamesRecord || k == suitefmt::kStateListRecord) {
      const bool names = k == suitefmt::kStateNamesRecord;
      Word n = 0;
      auto r = countedRecord(run, kStateCh, names ? suitefmt::kStateNamesCapacity : suitefmt::kStateListCapacity, n);
      if (names) {
        run.names.words.fill(0);
        // words[0] holds the clamped count, which the next line uses as a length; the record kept
        // in run.carried still has the count as read.
        run.names.words[0] = n > 0 ? std::min<Word>(n, static_cast<Word>(suitefmt::kStateNamesCapacity)) : Word{0};
        words(r, 2, Words(run.names.words).subspan(1, static_cast<size_t>(run.names.words[0])));
      }
      run.carried.push_back(std::move(r));
      continue;
    }
    const size_t need = suitefmt::kStateRecordBytes[k];
    auto r = record(run, kStateCh, need);
    if (k == suitefmt::kStateCountsRecord) {
      run.counts.master = getWord(&r[suitefmt::kStateMasterCountAt]);
      run.counts.maps = getWord(&r[suitefmt::kStateMapCountAt]);
      continue;
    }
    if (k == suitefmt::kStateConsoleRecord) run.in.conIn = getWord(&r[suitefmt::kStateConInAt]);
    // Bytes beyond the layout's length are dropped.
    r.resize(need);
    run.carried.push_back(std::move(r));
  }
  run.io.close(kStateCh, Disposition::Keep);
}

}  // namespace cat
