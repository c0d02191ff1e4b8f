// Session tests: a working directory in a temporary folder, the whole program run in-process on
// it with given standard input, and what it wrote.
#pragma once

#include <string>
#include <vector>

#include "suitefiles.h"

namespace cat::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string at(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const suite::Bytes& bytes) const;
  void write(const std::string& name, const std::string& text) const;
  suite::Bytes bytes(const std::string& name) const;
  bool has(const std::string& name) const;
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

struct Result {
  std::string out;
  std::string err;
  int code = -1;
  int flushes = 0;  // writes of the console's output buffer
};

// Runs catmnt in the folder with the given standard input and command-line words.
Result run(const TempDir& dir, const std::string& input, std::vector<std::string> args = {});

// Bytes as a readable string, for messages.
std::string str(const suite::Bytes& b);
suite::Bytes bytesOf(const std::string& s);

// Console texts of a session with redirected input and output (separate console states: a
// record written after a prompt continues the prompt's line, its leading blank shown).
std::string pad25(const std::string& name);
// The announcement, after the initializing message when init is set.
std::string announce(const std::string& project, const std::string& shown, bool init = true);
// The map count records; afterRead: right after a line was read at a prompt.
std::string count(int maps, const std::string& project, bool afterRead);
// One record (text without its carriage-control blank); afterRead as above.
std::string rec(const std::string& text, bool afterRead = false);
// The menu and its "? " prompt, ready for a line.
extern const char* const kMenuRead;
// A prompt record followed by the "? " prompt.
std::string promptRead(const std::string& text, bool afterRead = false);

}  // namespace cat::test
