// Catalog repair.
#include "catalog_repair.h"

#include <array>
#include <map>
#include <sstream>

#include "catalog_damage.h"
#include "catalog_kind.h"
#include "catalog_report.h"
#include "common.h"
#include "files/directory.h"
#include "files/format.h"
#include "folder_snapshot.h"
#include "platform/stream_console.h"
#include "platform/system_host.h"
#include "startup/state.h"
#include "suite_names.h"
#include "text/status.h"
#include "text_out.h"

namespace cat::repair {

using report::DamagePlan;

namespace {

constexpr Word kChannel = FileTable::projCh;  // the project file's, as catmnt opens it

// Carries out the plan on the file open on the channel, through the program's own routines: the
// empty header of a file too short for one, the partial record written whole with its bytes kept,
// the header and the cleared names through the block cache, the removals by DELENTS (what DELENT
// of each leaves, in one pass of ordered, synced writes; the header written after them). The program's end, which the caller runs, syncs
// what is left. Returns 0, or 2 when an access failed (reported by the routine that made it).
int carryOut(FilesEnv& env, const DamagePlan& plan) {
  IoSystem& io = env.io;
  Word status = 0;
  if (plan.tooShort) {  // as TREDIR initializes an empty file
    std::array<Word, DIR_ENTRY_WORDS> init{};
    put(init, HEADER_LAST_WORD, 1);
    PUTMAP(env, kChannel, DIR_HEADER_INDEX, init, status);
    if (st::isError(status)) return 2;
    flushCache(env);
    io.must(io.syncChannel(kChannel), Op::Write, kChannel);
    return 0;
  }
  if (plan.padRecord != 0) {
    std::array<uint8_t, DIR_RECORD_BYTES> record{};  // what the record holds, then zero bytes
    const Word s = io.readDirect(kChannel, plan.padRecord, record);
    if (s > 0) io.must(s, Op::Read, kChannel);
    io.must(io.writeDirect(kChannel, plan.padRecord, record), Op::Write, kChannel);
    io.must(io.syncChannel(kChannel), Op::Write, kChannel);
  }
  if (plan.rebuiltLast != plan.last) {
    std::array<Word, DIR_ENTRY_WORDS> head{};
    GETMAP(env, kChannel, DIR_HEADER_INDEX, head, status);
    if (st::isError(status)) return 2;
    put(head, HEADER_LAST_WORD, static_cast<Word>(plan.rebuiltLast));
    PUTMAP(env, kChannel, DIR_HEADER_INDEX, head, status);
    if (st::isError(status)) return 2;
    flushCache(env);
    io.must(io.syncChannel(kChannel), Op::Write, kChannel);
  }
  std::array<Word, DIR_ENTRY_WORDS> buffer{};
  for (const report::Clearing& c : plan.clearings) {
    if (c.repeats != 0) continue;
    GETMAP(env, kChannel, c.index, buffer, status);
    if (st::isError(status)) return 2;
    for (int i = 0; i < ENTRY_NAME_WORDS; ++i)
      buffer[static_cast<size_t>(i)] = makeWord(c.cleared[static_cast<size_t>(2 * i)], c.cleared[static_cast<size_t>(2 * i + 1)]);
    PUTMAP(env, kChannel, c.index, buffer, status);
    if (st::isError(status)) return 2;
    flushCache(env);
  }
  Word last = static_cast<Word>(plan.rebuiltLast), maps = static_cast<Word>(plan.rebuiltLast - 1);
  // As DELENT of each from the highest index down leaves the file, in one ordered pass.
  std::vector<int32_t> gone;
  for (auto r = plan.removals.rbegin(); r != plan.removals.rend(); ++r)
    for (int i = r->index + r->count - 1; i >= r->index; --i) gone.push_back(i);
  if (!gone.empty()) DELENTS(env, last, maps, gone, kChannel, status);
  return st::isError(status) ? 2 : 0;
}

// After "nothing to repair": what check finds besides, and the commands that serve it.
void leftOver(const report::CheckReport& r, const std::string& file, std::ostream& out) {
  std::map<std::string, int> kinds;
  std::vector<std::string> order;
  for (const report::Finding& f : r.findings) {
    if (report::isNote(f.kind)) continue;
    const std::string k = report::kindName(f.kind);
    if (kinds[k]++ == 0) order.push_back(k);
  }
  if (order.empty()) return;
  std::string line = file + ": left for other commands (each named on its line of 'catsuite check " + file + "'): ";
  for (size_t i = 0; i < order.size(); ++i) line += (i ? ", " : "") + std::to_string(kinds[order[i]]) + " " + order[i];
  out << line << "\n";
}

}  // namespace

int repair(const std::string& folder, const std::string& file, bool dryRun, bool force, std::ostream& out,
           std::ostream& err) {
  std::istringstream noInput;
  std::ostringstream messages;
  StreamConsole console(noInput, messages, err);
  SystemHost host(folder, {}, console);
  const suite::SuiteNames names = suite::readSuiteNames(host, folder);
  const report::CatalogFile f = report::identify(host, names, file, force);
  if (!f.catalog()) {
    err << report::refusal(file, f, true);
    return 2;
  }
  Console con(console);
  IoSystem io(host, con);
  FilesEnv env{io, 6, {}};
  // The lock comes first: the file is read, and its changes are shown, only while no session
  // can change it.
  if (!io.lockSession(file)) {
    err << tool::refusal(file, "in use by another session", "nothing changed");
    return 2;
  }
  report::CatalogBytes c{file, f.path, {}, 0, f.named != "master"};
  FileFacts facts;
  if (!tool::readCatalog(f.path, c.bytes, c.length, facts)) {
    err << tool::refusal(file, tool::unreadable(facts), "nothing changed");
    return 2;
  }
  names::Typist typist;
  const DamagePlan plan = report::planRepair(c.bytes, c.length, typist);
  const std::string shown = txt::shown(file);
  if (plan.empty()) {
    if (c.length == 0) {
      out << shown << ": nothing to repair: a new project file, which catmnt initializes at its first start\n";
      return 0;
    }
    out << shown << ": nothing to repair\n";
    report::FolderSnapshot snapshot(folder);
    leftOver(report::checkCatalog(snapshot, names, typist, c), shown, out);
    return 0;
  }
  for (const std::string& line : report::repairLines(plan, shown, dryRun)) out << line << "\n";
  out.flush();
  if (dryRun) return 0;

  int code = 0;
  try {
    if (plan.tooLong) {  // first cut at the last record any catalog can have
      HostErr e = HostErr::None;
      auto whole = host.open(f.path, OpenMode::ReadWrite, false, false, e);
      if (!whole || !whole->truncate(DIR_MAX_BYTES, e) || !whole->sync(e)) {
        err << tool::refusal(file, "cannot be cut at its last record", "nothing more changed");
        return 2;
      }
    }
    OpenOptions spec;
    spec.name = file;
    spec.access = Access::Direct;
    spec.recl = DIR_RECORD_BYTES;
    spec.status = OpenStatus::Old;
    io.must(io.open(kChannel, spec), Op::Open, kChannel);
    code = carryOut(env, plan);
  } catch (const ProgramExit& e) {
    code = e.code == 0 ? 0 : 2;
  }
  code = io.programEnd(code) == 0 ? code : 2;
  console.flush();
  if (!messages.str().empty()) err << messages.str();
  return code;
}

}  // namespace cat::repair
