// The inter-process file and the project state file.
#include "startup/rdintr.h"

#include <algorithm>

#include "files/opnfil.h"
#include "io/coding.h"
#include "io/status.h"

namespace cat {

namespace {

constexpr Word kIntrCh = 50;
constexpr Word kStateCh = 55;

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
  const size_t n = count > 0 ? std::min(static_cast<size_t>(count), capacity) : 0;
  if (rec.size() < 2 + 2 * n) run.io.fatal(st::kListTooLong, Op::Read, run.io.nameOf(ch));
  rec.resize(2 + 2 * n);
  return rec;
}

}  // namespace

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
  const auto r1 = record(run, kIntrCh, 52);
  words(r1, 0, run.paths.master);
  run.paths.carried = getWord(&r1[50]);
  words(record(run, kIntrCh, 50), 0, run.paths.project);
  words(record(run, kIntrCh, 16), 0, run.paths.dir);
  words(record(run, kIntrCh, 24), 0, run.table.aux());
  words(record(run, kIntrCh, 24), 0, run.table.aux2());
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
  run.carried.clear();
  auto keep = [&run](std::vector<uint8_t> r, size_t n) {
    r.resize(n);
    run.carried.push_back(r);
    return run.carried.back();
  };
  keep(record(run, kStateCh, 2), 2);
  Word n = 0;
  const auto r2 = countedRecord(run, kStateCh, 300, n);
  run.names.words.fill(0);
  run.names.words[0] = n > 0 ? std::min<Word>(n, 300) : Word{0};
  words(r2, 2, Words(run.names.words).subspan(1, static_cast<size_t>(run.names.words[0])));
  run.carried.push_back(r2);
  const auto r3 = keep(record(run, kStateCh, 12), 12);
  run.in.conIn = getWord(&r3[4]);
  keep(record(run, kStateCh, 34), 34);
  Word m = 0;
  run.carried.push_back(countedRecord(run, kStateCh, 40, m));
  keep(record(run, kStateCh, 132), 132);
  keep(record(run, kStateCh, 264), 264);
  keep(record(run, kStateCh, 16), 16);
  const auto r9 = record(run, kStateCh, 52);
  words(r9, 0, run.paths.master);
  run.paths.carried = getWord(&r9[50]);
  words(record(run, kStateCh, 50), 0, run.paths.project);
  words(record(run, kStateCh, 16), 0, run.paths.dir);
  words(record(run, kStateCh, 24), 0, run.table.aux());
  words(record(run, kStateCh, 24), 0, run.table.aux2());
  const auto r14 = record(run, kStateCh, 4);
  run.counts.master = getWord(&r14[0]);
  run.counts.maps = getWord(&r14[2]);
  keep(record(run, kStateCh, 20), 20);
  keep(record(run, kStateCh, 80), 80);
  keep(record(run, kStateCh, 172), 172);
  run.io.close(kStateCh, Disposition::Keep);
}

}  // namespace cat
