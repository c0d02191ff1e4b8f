// Projects on an in-memory disk for whole-session tests, and the catalog read back as entries
// with the no-loss rule's residue taken away.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "files/format.h"
#include "io/coding.h"
#include "suitefiles.h"

namespace cat::test {

using suite::Bytes;
using suite::MapSettings;

using Entry = std::array<uint8_t, DIR_ENTRY_BYTES>;

// The map entries 2 to L of a directory file (entries beyond the file's end read as zeros).
inline std::vector<Entry> entriesOf(const Bytes& b) {
  std::vector<Entry> out;
  if (b.size() < DIR_ENTRY_BYTES) return out;
  const int last = dir_header_last(b.data());
  for (int e = 2; e <= last; ++e) {
    Entry x{};
    const size_t off = dir_entry_pos(e);
    for (size_t i = 0; i < x.size() && off + i < b.size(); ++i) x[i] = b[off + i];
    out.push_back(x);
  }
  return out;
}

// What an interrupted command may leave, taken away: one entry repeated right after itself and
// one all-zero entry at the end. Fails the test when more than that is found.
inline std::vector<Entry> withoutResidue(std::vector<Entry> e, const std::string& where) {
  int repeats = 0, zeros = 0;
  for (size_t i = 1; i < e.size();) {
    if (e[i] == e[i - 1]) {
      e.erase(e.begin() + static_cast<std::ptrdiff_t>(i));
      ++repeats;
    } else {
      ++i;
    }
  }
  while (!e.empty() && e.back() == Entry{}) {
    e.pop_back();
    ++zeros;
  }
  EXPECT_LE(repeats, 1) << where;
  EXPECT_LE(zeros, 1) << where;
  return e;
}

struct Files {
  std::vector<std::pair<std::string, Bytes>> files;
};

constexpr const char* kProject = "PROJ.DT";

// The working directory of a project on an in-memory disk: INTRPROC, the state file, the
// auxiliary file, an empty MASTER file, and the given catalog and map files.
inline Files project(const Bytes& catalog, std::vector<std::pair<std::string, MapSettings>> maps, Bytes aux = Bytes(512, 7),
              Bytes master = {}) {
  suite::ProjectSettings spec;
  spec.master = "MASTER";
  Files f;
  f.files.emplace_back("INTRPROC", suite::intrprocFile(spec));
  f.files.emplace_back("PROJ.IP", suite::stateFile(spec));
  f.files.emplace_back("PROJ.AX", aux);
  f.files.emplace_back("MASTER", master);
  f.files.emplace_back(kProject, catalog);
  for (auto& [name, m] : maps) f.files.emplace_back(name, suite::mapFile(m));
  return f;
}

inline Bytes catalogOf(int maps, int last = -1) {
  std::vector<suite::EntrySettings> e;
  char name[16];
  for (int i = 0; i < maps; ++i) {
    std::snprintf(name, sizeof name, "M%02d", i);
    e.push_back({name, MapSettings{2, 0, 0, static_cast<int16_t>(i), 3}});
  }
  Bytes b = suite::directoryFile(e);
  if (last >= 0) dir_set_header_last(b.data(), static_cast<Word>(last));
  return b;
}

}  // namespace cat::test
