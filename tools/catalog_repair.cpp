// Directory repair.
#include "catalog_repair.h"

#include <filesystem>
#include <sstream>

#include "catalog_report.h"
#include "files/directory.h"
#include "platform/consoles.h"
#include "platform/dosname.h"
#include "platform/system_host.h"

namespace cat::report {

int repair(const std::string& folder, const std::string& file, bool dryRun, std::ostream& out, std::ostream& err) {
  const std::string path = resolveDosPath(folder, file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    err << "catsuite: " << file << ": no such file\n";
    return 2;
  }
  const Directory d = readDirectory(suite::readFile(path));
  if (d.records == 0 || d.last < 1) {
    err << "catsuite: " << file << ": not a directory file (no header record with a last entry index)\n";
    return 2;
  }
  const auto left = residues(d);
  if (left.empty()) {
    out << file << ": nothing to repair\n";
    return 0;
  }
  for (const Residue& r : left)
    out << file << ": " << describe(r) << " (left by an interrupted command): "
        << (dryRun ? "would be removed" : "removed") << "\n";
  int newLast = d.last;
  for (const Residue& r : left) newLast -= r.count;
  out << file << ": last entry index " << d.last << (dryRun ? " would become " : " becomes ") << newLast << "\n";
  if (dryRun) return 0;

  // The program's own path: the session lock, the block cache, ordered writes and the syncs of
  // the program's end.
  std::istringstream noInput;
  std::ostringstream messages;
  StreamConsole console(noInput, messages, err);
  SystemHost host(folder, {}, console);
  Console con(console);
  IoSystem io(host, con);
  FilesEnv env{io, 6, {}};
  int code = 0;
  try {
    if (!io.lockSession(file)) {
      err << "catsuite: " << file << ": in use by another session; nothing changed\n";
      return 2;
    }
    OpenSpec spec;
    spec.name = file;
    spec.access = Access::Direct;
    spec.recl = 512;
    spec.status = OpenStatus::Old;
    io.must(io.open(2, spec), Op::Open, 2);
    Word last = static_cast<Word>(d.last), maps = static_cast<Word>(d.last - 1), status = 0;
    std::array<Word, 16> buffer{};
    // From the highest index down, so that the indexes still to come stay where they are.
    for (auto r = left.rbegin(); r != left.rend(); ++r)
      for (int i = r->index + r->count - 1; i >= r->index && status <= 0; --i)
        DELENT(env, last, maps, static_cast<Word>(i), buffer, 2, status);
    if (status > 0) code = 2;
  } catch (const ProgramExit& e) {
    code = e.code == 0 ? 0 : 2;
  }
  code = io.programEnd(code) == 0 ? code : 2;
  console.flush();
  if (!messages.str().empty()) err << messages.str();
  return code;
}

}  // namespace cat::report
