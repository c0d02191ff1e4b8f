// Whole sessions run in-process on an in-memory disk for the fuzz harnesses: a fuzz input cut into
// parts (files and console input), a project to run them on, and the checks made afterwards.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catmnt.h"
#include "files/format.h"
#include "fuzz_console.h"
#include "io/coding.h"
#include "hosts/mem_host.h"
#include "sink.h"
#include "suitefiles.h"

namespace cat::fuzz {

using Bytes = std::vector<uint8_t>;

// The input cut at each "@@@@\n" into n parts; parts that are missing are empty, the last part
// takes the rest.
inline std::vector<Bytes> parts(const uint8_t* data, size_t size, size_t n) {
  static const std::string kCut = "@@@@\n";
  const std::string s(reinterpret_cast<const char*>(data), size);
  std::vector<Bytes> out;
  size_t start = 0;
  while (out.size() + 1 < n) {
    const size_t at = s.find(kCut, start);
    if (at == std::string::npos) break;
    out.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(start), s.begin() + static_cast<std::ptrdiff_t>(at));
    start = at + kCut.size();
  }
  out.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(std::min(start, s.size())), s.end());
  while (out.size() < n) out.emplace_back();
  return out;
}

inline std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A catalog of n maps named M00, M01, ... with their map files.
inline Bytes catalogOf(int n) {
  std::vector<suite::EntrySettings> e;
  for (int i = 0; i < n; ++i) {
    std::string name = "M" + std::to_string(i / 10) + std::to_string(i % 10);
    e.push_back({name, suite::MapSettings{static_cast<int16_t>(1 + i % 18), 3, 4, static_cast<int16_t>(i), 2}});
  }
  return suite::directoryFile(e);
}

struct Project {
  std::vector<std::pair<std::string, Bytes>> files;  // an empty name list entry is skipped
  std::string input;
  bool terminal = false;
};

// The suite's files of project PROJ.DT with MASTER, an auxiliary file, a catalog of `maps` maps
// and map files M00, M01, M02 and NEW. Made once for each number of maps and copied from then on.
inline Project standard(int maps) {
  static std::map<int, Project> made;
  auto it = made.find(maps);
  if (it == made.end()) {
    suite::ProjectSettings spec;
    spec.master = "MASTER";
    Project p;
    p.files = {{"INTRPROC", suite::intrprocFile(spec)}, {"PROJ.IP", suite::stateFile(spec)},
               {"PROJ.AX", Bytes(512, 0)},               {"MASTER", {}},
               {"PROJ.DT", catalogOf(maps)},             {"M00", suite::mapFile({2, 0, 0, 5, 1})},
               {"M01.HD", suite::mapFile({7, 9, 8, 0, 3, 0x0101, 4})},
               {"m02", suite::mapFile({17})},            {"NEW", suite::mapFile({12, 0, 0, 3, 3})}};
    it = made.emplace(maps, std::move(p)).first;
  }
  return it->second;
}

inline void put(Project& p, const std::string& name, Bytes bytes) {
  for (auto& [n, b] : p.files)
    if (n == name) {
      b = std::move(bytes);
      return;
    }
  p.files.emplace_back(name, std::move(bytes));
}

// What a session left, for the checks made afterwards: its exit status, what it wrote on the
// console (bounded: a head, a tail, a count and a hash) and the project file as the session left
// it (taken from the in-memory disk, not copied).
struct Ran {
  int code = 0;
  Sink out, err;
  std::shared_ptr<const MemFileData> projectFile;  // null: there is no project file
  const Bytes& project() const {
    static const Bytes kNone;
    return projectFile ? projectFile->bytes : kNone;
  }
};

inline Ran run(Project& p, std::vector<std::string> args = {}) {
  Ran r;
  FuzzConsole console(p.input, r.out, r.err, p.terminal, p.terminal);
  MemHost host(console, std::move(args));
  for (auto& [name, bytes] : p.files) host.file(name)->bytes = std::move(bytes);  // p's files are used up
  r.code = CATMNT(host);
  console.flush();
  if (host.has("PROJ.DT")) r.projectFile = host.file("PROJ.DT");
  return r;
}

// A well-formed catalog stays well formed: whole records, and 1 <= L <= the entries they hold.
inline void expectWellFormed(const Bytes& b) {
  if (b.size() % DIR_RECORD_BYTES != 0 || b.empty()) std::abort();
  const int last = dir_header_last(b.data());
  if (last < 1 || static_cast<size_t>(last) > b.size() / DIR_ENTRY_BYTES) std::abort();
}

// Exit status 1 always comes with the error report, the refusal of a project in use, or the stop
// before a project file that holds part of a header.
inline void expectExitStatus(const Ran& r) {
  if (r.code != 0 && r.code != 1) std::abort();
  if (r.code == 1 && !r.err.contains("run-time error") && !r.err.contains("another session") &&
      !r.out.contains("HOLDS PART OF A HEADER"))
    std::abort();
}

}  // namespace cat::fuzz
