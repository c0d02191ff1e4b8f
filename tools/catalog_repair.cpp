// Directory repair.
#include "catalog_repair.h"

#include <array>
#include <sstream>

#include "catalog_damage.h"
#include "files/directory.h"
#include "files/format.h"
#include "platform/stream_console.h"
#include "platform/system_host.h"
#include "text/status.h"

namespace cat::repair {

using report::DamagePlan;

namespace {

// The whole file through the host; false when it cannot be read.
bool readAll(Host& host, const std::string& path, suite::Bytes& bytes) {
  HostErr err = HostErr::None;
  auto f = host.open(path, OpenMode::ReadOnly, false, false, err);
  if (!f) return false;
  bytes.clear();
  constexpr size_t kPiece = 64 * 1024;
  for (;;) {
    const size_t at = bytes.size();
    bytes.resize(at + kPiece);
    const int64_t got = f->read(at, bytes.data() + at, kPiece, err);
    if (got < 0) return false;
    bytes.resize(at + static_cast<size_t>(got));
    if (static_cast<size_t>(got) < kPiece) return true;
  }
}

// Carries out the plan on the file open on the channel, through the program's own routines: the
// partial record written whole with its bytes kept, the header through the block cache, each
// removal by DELENT (ordered, synced moves; the header written after them). The program's end,
// which the caller runs, syncs what is left. Returns 0, or 2 when an access failed (reported by
// the routine that made it).
int carryOut(FilesEnv& env, const DamagePlan& plan, Word channel) {
  IoSystem& io = env.io;
  if (plan.padRecord != 0) {
    std::array<uint8_t, DIR_RECORD_BYTES> record{};  // what the record holds, then zero bytes
    const Word s = io.readDirect(channel, plan.padRecord, record);
    if (s > 0) io.must(s, Op::Read, channel);
    io.must(io.writeDirect(channel, plan.padRecord, record), Op::Write, channel);
    io.must(io.syncChannel(channel), Op::Write, channel);
  }
  Word status = 0;
  if (plan.rebuiltLast != plan.last) {
    std::array<Word, DIR_ENTRY_WORDS> head{};
    GETMAP(env, channel, DIR_HEADER_INDEX, head, status);
    if (st::isError(status)) return 2;
    put(head, HEADER_LAST_WORD, static_cast<Word>(plan.rebuiltLast));
    PUTMAP(env, channel, DIR_HEADER_INDEX, head, status);
    if (st::isError(status)) return 2;
    flushCache(env);
    io.must(io.syncChannel(channel), Op::Write, channel);
  }
  Word last = static_cast<Word>(plan.rebuiltLast), maps = static_cast<Word>(plan.rebuiltLast - 1);
  std::array<Word, DIR_ENTRY_WORDS> buffer{};
  // From the highest index down, so that the indexes still to come stay where they are.
  for (auto r = plan.removals.rbegin(); r != plan.removals.rend(); ++r)
    for (int i = r->index + r->count - 1; i >= r->index; --i) {
      DELENT(env, last, maps, static_cast<Word>(i), buffer, channel, status);
      if (st::isError(status)) return 2;
    }
  return 0;
}

}  // namespace

int repair(const std::string& folder, const std::string& file, bool dryRun, std::ostream& out, std::ostream& err) {
  std::istringstream noInput;
  std::ostringstream messages;
  StreamConsole console(noInput, messages, err);
  SystemHost host(folder, {}, console);
  Console con(console);
  IoSystem io(host, con);
  FilesEnv env{io, 6, {}};

  const std::string path = host.resolve(file);
  if (!host.isFile(path)) {
    err << "catsuite: " << file << ": no such file\n";
    return 2;
  }
  // The lock comes first: the file is read, and its changes are shown, only while no session
  // can change it.
  if (!io.lockSession(file)) {
    err << "catsuite: " << file << ": in use by another session; nothing changed\n";
    return 2;
  }
  suite::Bytes bytes;
  if (!readAll(host, path, bytes)) {
    err << "catsuite: " << file << ": cannot be read\n";
    return 2;
  }
  const DamagePlan plan = report::planRepair(bytes);
  if (plan.tooShort) {
    err << "catsuite: " << file << ": not repaired: " << report::tooShortReason(plan) << "; nothing changed\n";
    return 2;
  }
  if (plan.empty()) {
    out << file << ": nothing to repair\n";
    return 0;
  }
  for (const std::string& line : report::repairLines(plan, file, dryRun)) out << line << "\n";
  out.flush();
  if (dryRun) return 0;

  int code = 0;
  try {
    OpenOptions spec;
    spec.name = file;
    spec.access = Access::Direct;
    spec.recl = DIR_RECORD_BYTES;
    spec.status = OpenStatus::Old;
    io.must(io.open(2, spec), Op::Open, 2);
    code = carryOut(env, plan, 2);
  } catch (const ProgramExit& e) {
    code = e.code == 0 ? 0 : 2;
  }
  code = io.programEnd(code) == 0 ? code : 2;
  console.flush();
  if (!messages.str().empty()) err << messages.str();
  return code;
}

}  // namespace cat::repair
