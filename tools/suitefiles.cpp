// Writers of the suite's files.
#include "suitefiles.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "files/cache.h"
#include "files/directory.h"
#include "io/coding.h"
#include "io/seqcoding.h"
#include "startup/rdintr.h"
#include "text/word.h"

namespace cat::suite {

namespace {
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
Bytes word(int16_t w) { return Bytes{lowByte(w), highByte(w)}; }
Bytes zeros(size_t n) { return Bytes(n, 0); }
std::string upperStem(const std::string& name) {
  const auto dot = name.find('.');
  return name.substr(0, dot);
}
}  // namespace

Bytes wordText(const std::string& s, size_t words) {
  std::vector<Word> w(words, 0);
  setText(w, s);
  return encodeWords(w);
}

std::string auxNameOf(const ProjectSpec& spec) {
  return spec.aux.empty() ? upperStem(spec.project) + ".AX" : spec.aux;
}

Bytes intrprocFile(const ProjectSpec& spec) {
  Bytes r1 = wordText(spec.master, 25);
  append(r1, word(spec.carried));
  return seq::encodeFile({r1, wordText(spec.project, 25), wordText(spec.dir, 8), wordText(auxNameOf(spec), 12),
                          wordText(spec.aux2, 12)});
}

Bytes stateFile(const ProjectSpec& spec) {
  std::vector<Bytes> r(17);
  r[0] = word(0);
  r[1] = word(static_cast<int16_t>(spec.names.size()));
  for (int16_t w : spec.names) append(r[1], word(w));
  r[2] = word(0);
  append(r[2], word(0));
  append(r[2], word(spec.conIn));
  append(r[2], zeros(6));
  r[3] = zeros(34);
  r[4] = word(0);
  r[5] = zeros(132);
  r[6] = zeros(264);
  r[7] = zeros(16);
  r[8] = wordText(spec.stateMaster.value_or(spec.master), 25);
  append(r[8], word(spec.carried));
  r[9] = wordText(spec.stateProject.value_or(spec.project), 25);
  r[10] = wordText(spec.stateDir.value_or(spec.dir), 8);
  r[11] = wordText(spec.stateAux.value_or(auxNameOf(spec)), 12);
  r[12] = wordText(spec.stateAux2.value_or(spec.aux2), 12);
  r[13] = word(spec.masterCount);
  append(r[13], word(spec.mapCount));
  r[14] = zeros(20);
  r[15] = zeros(80);
  r[16] = zeros(172);
  return seq::encodeFile(r);
}

std::string stateFileName(const std::string& project) {
  std::vector<Word> p(25, 0);
  setText(p, project);
  return textOf(cat::stateFileName(p));
}

Bytes mapFile(const MapSpec& spec) {
  std::vector<Word> hdr(256, 0);
  hdr[59] = spec.rows;
  hdr[60] = spec.cols;
  hdr[61] = spec.type;
  hdr[62] = spec.items;
  hdr[66] = spec.subj;
  hdr[184] = spec.word185;
  hdr[190] = spec.word191;
  Bytes b = encodeWords(hdr);
  b.resize(static_cast<size_t>(spec.records < 0 ? 0 : spec.records) * 256, 0);
  return b;
}

Bytes cmdlineFile(char restart, const std::string& line) {
  std::string rec(1, restart);
  rec += " 0";
  for (size_t i = 0; i < 80; ++i) {
    const int code = i < line.size() ? static_cast<uint8_t>(line[i]) : 0;
    std::string f = std::to_string(code);
    rec += std::string(3 - f.size(), ' ') + f;
  }
  rec += "\r\n";
  return Bytes(rec.begin(), rec.end());
}

Bytes directoryFile(const std::vector<EntrySpec>& maps) {
  const size_t entries = maps.size() + 1;
  const size_t records = (entries + 15) / 16;
  std::vector<Word> words(records * 256, 0);
  words[15] = static_cast<Word>(maps.size() + 1);
  for (size_t i = 0; i < maps.size(); ++i) {
    std::vector<Word> name(16, 0);
    setText(name, maps[i].name.substr(0, 10));
    Word* e = &words[(i + 1) * 16];
    PACKCH(name, std::span<Word>(e, 5), 10);
    const MapSpec& m = maps[i].map;
    const bool grid = m.type >= 5 && m.type <= 9;
    e[8] = grid ? m.word185 : Word{1};
    e[9] = m.type;
    e[11] = m.subj;
    e[12] = grid ? m.rows : m.items;
    e[13] = grid ? m.cols : Word{0};
    e[14] = grid ? m.word191 : Word{0};
  }
  return encodeWords(words);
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
  if (size < 0) return true;
  b.resize(static_cast<size_t>(size));
  f.seekg(0);
  f.read(reinterpret_cast<char*>(b.data()), size);
  b.resize(static_cast<size_t>(f.gcount()));
  return true;
}

Bytes readFile(const std::string& path) {
  Bytes b;
  readWhole(path, b);
  return b;
}

std::vector<SuiteFile> projectFiles(const ProjectSpec& spec, const OpenOptions& opts) {
  std::vector<SuiteFile> files;
  files.push_back({"INTRPROC", intrprocFile(spec), false});
  if (opts.stateFile) files.push_back({stateFileName(spec.project), stateFile(spec), false});
  auto keep = [&files](const std::string& name) {
    if (!name.empty()) files.push_back({name, {}, true});
  };
  // The names that catmnt opens: the state file's when there is one.
  const bool state = opts.stateFile;
  if (opts.projectFile) keep(state ? spec.stateProject.value_or(spec.project) : spec.project);
  if (opts.auxFile) keep(state ? spec.stateAux.value_or(auxNameOf(spec)) : auxNameOf(spec));
  if (opts.masterFile) keep(state ? spec.stateMaster.value_or(spec.master) : spec.master);
  return files;
}

void writeProject(const std::string& folder, const ProjectSpec& spec, const OpenOptions& opts) {
  for (const SuiteFile& f : projectFiles(spec, opts)) {
    std::string p = f.name;
    for (char& c : p)
      if (c == '\\') c = '/';
    p = folder + "/" + p;
    if (!f.keep || !std::filesystem::exists(p)) writeFile(p, f.bytes);
  }
}

}  // namespace cat::suite
