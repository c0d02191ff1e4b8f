// Session test helpers.
#include "session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <random>
#include <stdexcept>

#include "catalog/catmnt.h"
#include "platform/stream_console.h"
#include "platform/system_host.h"

namespace cat::test {

namespace fs = std::filesystem;

// The generator is static, so every folder made in one process draws from the same randomly seeded
// sequence. create_directory returns false when the name is already taken, and an error also lands
// in ec instead of being thrown; either way another name is drawn, up to 100 times.
TempDir::TempDir() {
  static std::mt19937_64 rng(std::random_device{}());
  for (int tries = 0; tries < 100; ++tries) {
    const fs::path p = fs::temp_directory_path() / ("catmnt-" + std::to_string(rng() % 1000000000000ull));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = p.generic_string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder");
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const suite::Bytes& bytes) const { suite::writeFile(at(name), bytes); }
void TempDir::write(const std::string& name, const std::string& text) const { write(name, bytesOf(text)); }
suite::Bytes TempDir::bytes(const std::string& name) const { return suite::readFile(at(name)); }
bool TempDir::has(const std::string& name) const { return fs::exists(at(name)); }

// Directory iteration has no fixed order; sorting lets two listings be compared with ==.
std::vector<std::string> TempDir::names() const {
  std::vector<std::string> n;
  for (const auto& e : fs::directory_iterator(path_)) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

// The console is flushed before its counter and text are taken, so flushes and out both include
// whatever was still buffered when CATMNT returned.
Result run(const TempDir& dir, const std::string& input, std::vector<std::string> args) {
  std::istringstream in(input);
  std::ostringstream out, err;
  StreamConsole console(in, out, err);
  SystemHost host(dir.path(), std::move(args), console);
  Result r;
  r.code = CATMNT(host);
  console.flush();
  r.flushes = console.flushes();
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::string str(const suite::Bytes& b) { return std::string(b.begin(), b.end()); }
suite::Bytes bytesOf(const std::string& s) { return suite::Bytes(s.begin(), s.end()); }

// Fills with NUL bytes, not blanks: "PROJ.DT" gets 18 of them. A name longer than 25 would be cut.
std::string pad25(const std::string& name) {
  std::string n = name;
  n.resize(25, '\0');
  return n;
}

std::string announce(const std::string& project, const std::string& shown, bool init) {
  if (!init) return "\r\nCurrent Project =" + shown;
  return "INITIALIZING Project File: " + pad25(project) + "\r\n\r\nCurrent Project =" + shown;
}

// The number is right-aligned in five columns, so 0 becomes four blanks and "0". It must have at
// most five digits, because 5 - n.size() is unsigned and would wrap around.
std::string count(int maps, const std::string& project, bool afterRead) {
  std::string n = std::to_string(maps);
  const std::string line = std::string(5 - n.size(), ' ') + n + " MAPS IN PROJECT FILE: " + pad25(project);
  return (afterRead ? " \r\n" : "\r\n\r\n") + line;
}

std::string rec(const std::string& text, bool afterRead) { return (afterRead ? " " : "\r\n") + text; }

const char* const kMenuRead = "\r\n      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  \r\n? ";

std::string promptRead(const std::string& text, bool afterRead) { return rec(text, afterRead) + " \r\n? "; }

}  // namespace cat::test
