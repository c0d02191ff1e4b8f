// Writers of the suite's files: INTRPROC, the state file and CMDLINE by the layouts of
// startup/suite_format.h, map files and directory files by files/format.h.
#include "suitefiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "files/format.h"
#include "io/coding.h"
#include "io/seqcoding.h"
#include "startup/rdintr.h"
#include "startup/suite_format.h"
#include "text/layout.h"
#include "text/word.h"

namespace cat::suite {

namespace {
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
// Low byte first: 258 (0x0102) becomes the bytes 2, 1.
Bytes word(int16_t w) { return Bytes{lowByte(w), highByte(w)}; }
Bytes zeros(size_t n) { return Bytes(n, 0); }
// The name up to its first full stop, as it is.
std::string stemOf(const std::string& name) {
  const auto dot = name.find('.');
  // Without a full stop dot is npos, and substr keeps the whole name.
  return name.substr(0, dot);
}
}  // namespace

Bytes wordText(const std::string& s, size_t words) {
  // The vector fixes the field's width, however short the text is.
  std::vector<Word> w(words, 0);
  setText(w, s);
  return encodeWords(w);
}

// PROJ.DT with no auxiliary name set gives PROJ.AX.
std::string auxNameOf(const ProjectSettings& settings) {
  return settings.aux.empty() ? stemOf(settings.project) + ".AX" : settings.aux;
}

namespace {
// The five path records of INTRPROC and of the state file.
std::vector<Bytes> pathRecords(const std::string& master, int16_t carried, const std::string& project,
                               const std::string& dir, const std::string& aux, const std::string& aux2) {
  // The carried word shares the first record with the MASTER path. The order of the five matters:
  // stateFile() copies them as they come into consecutive records.
  Bytes first = wordText(master, suitefmt::kPathWords);
  append(first, word(carried));
  return {first, wordText(project, suitefmt::kPathWords), wordText(dir, suitefmt::kDirWords),
          wordText(aux, suitefmt::kAuxWords), wordText(aux2, suitefmt::kAuxWords)};
}
// Overwrites two bytes in place and checks no bounds: at + 1 must lie inside the record.
void putWord(Bytes& rec, size_t at, int16_t w) {
  rec[at] = lowByte(w);
  rec[at + 1] = highByte(w);
}
}  // namespace

Bytes intrprocFile(const ProjectSettings& settings) {
  return seq::encodeFile(pathRecords(settings.master, settings.carried, settings.project, settings.dir,
                                     auxNameOf(settings), settings.aux2));
}

Bytes stateFile(const ProjectSettings& settings) {
  std::vector<Bytes> r;
  // Record numbers start at 1, in kStateRecordBytes too, so record k is r[k - 1]. r gets its full
  // length here and never grows afterwards, which keeps the references taken into it below valid.
  for (size_t k = 1; k <= suitefmt::kStateRecords; ++k) r.push_back(zeros(suitefmt::kStateRecordBytes[k]));
  Bytes& names = r[suitefmt::kStateNamesRecord - 1];
  // The count takes the record's first two bytes; the names are appended after the bytes it
  // already has, so three names make it six bytes longer.
  putWord(names, 0, static_cast<int16_t>(settings.names.size()));
  for (int16_t w : settings.names) append(names, word(w));
  putWord(r[suitefmt::kStateConsoleRecord - 1], suitefmt::kStateConInAt, settings.conIn);
  // Only an unset value falls back to the inter-process one. A value set to the empty string stays
  // empty: with project PROJ.DT and no aux, an unset stateAux gives PROJ.AX, an empty one gives no
  // auxiliary name.
  const std::vector<Bytes> paths =
      pathRecords(settings.stateMaster.value_or(settings.master), settings.carried,
                  settings.stateProject.value_or(settings.project), settings.stateDir.value_or(settings.dir),
                  settings.stateAux.value_or(auxNameOf(settings)), settings.stateAux2.value_or(settings.aux2));
  // Replaces the zero-filled records whole, so these five take their lengths from pathRecords()
  // and not from kStateRecordBytes.
  std::copy(paths.begin(), paths.end(), r.begin() + (suitefmt::kStateFirstPathRecord - 1));
  Bytes& counts = r[suitefmt::kStateCountsRecord - 1];
  putWord(counts, suitefmt::kStateMasterCountAt, settings.masterCount);
  putWord(counts, suitefmt::kStateMapCountAt, settings.mapCount);
  return seq::encodeFile(r);
}

std::string stateFileName(const std::string& project) {
  // 25 words, as many as readSuiteNames() takes for a file name; the program's own function then
  // forms the name, so both agree on it.
  std::vector<Word> p(25, 0);
  setText(p, project);
  return textOf(cat::stateFileName(p));
}

Bytes mapFile(const MapSettings& map) {
  std::vector<Word> hdr(MAP_HEADER_WORDS, 0);
  put(hdr, MAP_ROWS_WORD, map.rows);
  put(hdr, MAP_COLS_WORD, map.cols);
  put(hdr, MAP_TYPE_WORD, map.type);
  put(hdr, MAP_ITEMS_WORD, map.items);
  put(hdr, MAP_SUBJ_WORD, map.subj);
  put(hdr, MAP_GRID_FLAGS_WORD, map.word185);
  put(hdr, MAP_GRID_COLS_WORD, map.word191);
  Bytes b = encodeWords(hdr);
  // The record count alone sets the file's length: 2 records of 256 bytes give 512, zeros
  // following the header. Too few records cut the header short, and a negative count gives an
  // empty file.
  b.resize(static_cast<size_t>(map.records < 0 ? 0 : map.records) * MAP_RECORD_BYTES, 0);
  return b;
}

Bytes cmdlineFile(char restart, const std::string& line) {
  // The restart flag as given (a blank as well as T or F), then the fields after it as the
  // layout writes them.
  std::vector<layout::Val> values{0};
  // Exactly kCmdCodes codes are passed: "AB" gives 65, 66 and then zeros, and a longer line is
  // cut. The cast to uint8_t keeps a character above 127 from turning negative.
  for (size_t i = 0; i < suitefmt::kCmdCodes; ++i) values.emplace_back(i < line.size() ? static_cast<uint8_t>(line[i]) : 0);
  const layout::Built codes = layout::build(suitefmt::cmdlineCodesLayout(), values);
  std::string rec(static_cast<size_t>(suitefmt::kCmdRestartWidth), restart);
  rec += codes.record(0);
  rec += "\r\n";
  return Bytes(rec.begin(), rec.end());
}

Bytes directoryFile(const std::vector<EntrySettings>& maps) {
  // The index of the last entry in use, which the header records and which sets the number of
  // records. With no maps it is the header's own index, so the file still has the header's record.
  const int32_t last = static_cast<int32_t>(maps.size()) + DIR_HEADER_INDEX;
  Bytes b(static_cast<size_t>(dir_record_of(last)) * DIR_RECORD_BYTES, 0);
  dir_set_header_last(b.data(), static_cast<Word>(last));
  for (size_t i = 0; i < maps.size(); ++i) {
    DirEntry e{};
    // Ten characters at most: LONGMAPNAME1 is entered as LONGMAPNAM. After a shorter name the
    // zeros of e remain.
    const std::string name = maps[i].name.substr(0, 10);
    std::copy(name.begin(), name.end(), e.name);
    const MapSettings& m = maps[i].map;
    const bool grid = map_type_grid(m.type);
    // For a grid type word185 is split over two fields: 0x0302 gives bits 2 and status 3. Other
    // types get the fixed values 1 and 0.
    e.bits = grid ? lowByte(m.word185) : uint8_t{1};
    e.status = grid ? highByte(m.word185) : uint8_t{0};
    e.type = m.type;
    e.subj = m.subj;
    // The same field holds the rows of a grid map and the item count of any other.
    e.item = grid ? m.rows : m.items;
    e.itro = grid ? m.cols : Word{0};
    e.cols = grid ? m.word191 : Word{0};
    dir_entry_encode(&e, &b[dir_entry_pos(static_cast<int32_t>(i) + DIR_FIRST_MAP)]);
  }
  return b;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

bool readWhole(const std::string& path, Bytes& b) {
  b.clear();
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return false;
  const std::streamoff size = f.tellg();
  // The file did open, so this counts as success with no bytes; false is kept for a failed open.
  if (size < 0) return true;
  b.resize(static_cast<size_t>(size));
  f.seekg(0);
  f.read(reinterpret_cast<char*>(b.data()), size);
  // Keeps only what was really read: if 1000 bytes were measured and 600 arrive, b ends with 600
  // and not with 400 zeros.
  b.resize(static_cast<size_t>(f.gcount()));
  return true;
}

// A missing file and an empty one both give no bytes; readWhole() tells them apart.
Bytes readFile(const std::string& path) {
  Bytes b;
  readWhole(path, b);
  return b;
}

std::vector<SuiteFile> projectFiles(const ProjectSettings& settings, const OpenOptions& opts) {
  std::vector<SuiteFile> files;
  files.push_back({"INTRPROC", intrprocFile(settings), false});
  // Named after settings.project even when stateProject differs, because the readers form this
  // name from the project that INTRPROC gives.
  if (opts.stateFile) files.push_back({stateFileName(settings.project), stateFile(settings), false});
  // An empty name adds no entry, so a project without a MASTER file gets none.
  auto keep = [&files](const std::string& name) {
    if (!name.empty()) files.push_back({name, {}, true});
  };
  // The names that catmnt opens: the state file's when there is one.
  const bool state = opts.stateFile;
  if (opts.projectFile) keep(state ? settings.stateProject.value_or(settings.project) : settings.project);
  if (opts.auxFile) keep(state ? settings.stateAux.value_or(auxNameOf(settings)) : auxNameOf(settings));
  if (opts.masterFile) keep(state ? settings.stateMaster.value_or(settings.master) : settings.master);
  return files;
}

void writeProject(const std::string& folder, const ProjectSettings& settings, const OpenOptions& opts) {
  for (const SuiteFile& f : projectFiles(settings, opts)) {
    std::string p = f.name;
    for (char& c : p)
      if (c == '\\') c = '/';
    // SUB\PROJ.DT goes to SUB/PROJ.DT under the folder. Subfolders are not created here, so a
    // missing one makes writeFile() throw.
    p = folder + "/" + p;
    if (!f.keep || !std::filesystem::exists(p)) writeFile(p, f.bytes);
  }
}

}  // namespace cat::suite
