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
};

// Runs catmnt in the folder with the given standard input and command-line words.
Result run(const TempDir& dir, const std::string& input, std::vector<std::string> args = {});

// Bytes as a readable string, for messages.
std::string str(const suite::Bytes& b);
suite::Bytes bytesOf(const std::string& s);

// Console texts of a typical session: the announcement, the map count records and the menu.
std::string countRecords(int maps, const std::string& project);
extern const char* const kMenu;

}  // namespace cat::test
