// What the suite's other programs leave in a working directory, written from readable settings:
// the inter-process file, the project state file, the command-line file and map files. Built on
// the program's own encoders, so that both sides read and write the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cat::suite {

using Bytes = std::vector<uint8_t>;

struct ProjectSettings {
  std::string project = "PROJ.DT";  // project file name
  std::string master;               // MASTER directory file path; empty: none
  std::string dir = "WORK";         // working directory name; empty: none known
  std::string aux;                  // auxiliary file name; empty: the project's name with .AX
  std::string aux2;                 // second auxiliary file name
  int16_t carried = 0;              // the word read with the MASTER path
  int16_t conIn = 5;                // console input channel
  int16_t masterCount = 0;
  int16_t mapCount = 0;
  std::vector<int16_t> names;       // the names list
  // Records 9 to 13 of the state file; unset: the same as the inter-process file.
  std::optional<std::string> stateProject, stateMaster, stateDir, stateAux, stateAux2;
};

// A field of n words of word text.
Bytes wordText(const std::string& s, size_t words);
std::string auxNameOf(const ProjectSettings& settings);
Bytes intrprocFile(const ProjectSettings& settings);
Bytes stateFile(const ProjectSettings& settings);
// The state file's name as the program forms it from the project file name.
std::string stateFileName(const std::string& project);

struct MapSettings {
  int16_t type = 1;
  int16_t rows = 0, cols = 0, items = 0, subj = 0, word185 = 0, word191 = 0;
  int records = 2;  // 256-byte records in the file
};
Bytes mapFile(const MapSettings& settings);

// The command-line file: the restart flag ('T', 'F' or ' '), then the line's character codes.
Bytes cmdlineFile(char restart, const std::string& line);

// A directory file of 512-byte records with the given maps (as ADD would have entered them).
struct EntrySettings {
  std::string name;
  MapSettings map;
};
Bytes directoryFile(const std::vector<EntrySettings>& maps);

// Writes the files of `settings` into a folder: INTRPROC, the state file, an empty project file
// (start-up initializes it), the auxiliary file and, when named, an empty MASTER directory file.
struct OpenOptions {
  bool stateFile = true;
  bool projectFile = true;
  bool auxFile = true;
  bool masterFile = true;
};
// The files of `settings`, in the order they are written: a file with `keep` set is created empty only
// when it does not exist (it may hold a catalog).
struct SuiteFile {
  std::string name;  // as catmnt names it
  Bytes bytes;
  bool keep = false;
};
std::vector<SuiteFile> projectFiles(const ProjectSettings& settings, const OpenOptions& opts = {});
// Writes them plainly, without syncing and without checking a name (for tests).
void writeProject(const std::string& folder, const ProjectSettings& settings, const OpenOptions& opts = {});
// A plain write of a host path, without a sync (for tests).
void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);
// The same, false when the file cannot be opened.
bool readWhole(const std::string& path, Bytes& bytes);

}  // namespace cat::suite
