// A program environment on an in-memory host with injected console input, for routine tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "files/cache.h"
#include "io/iosys.h"
#include "platform/stream_console.h"
#include "hosts/mem_host.h"
#include "input/input.h"

namespace cat::test {

// An existing (or new) file opened for direct access.
inline OpenOptions directSpec(const std::string& name, int32_t recl = 512) {
  OpenOptions s;
  s.name = name;
  s.access = Access::Direct;
  s.recl = recl;
  return s;
}

struct Env {
  explicit Env(const std::string& input = "", std::vector<std::string> args = {}, bool terminal = false)
      : in(input), sc(in, out, err, terminal, terminal), host(sc, std::move(args)), con(sc), io(host, con), inp{io, 6, 5, 0},
        files{io, 6, {}} {}
  std::string shown() {
    con.io().flush();  // what the console holds, handed over first
    return out.str();
  }
  std::istringstream in;
  std::ostringstream out, err;
  StreamConsole sc;
  MemHost host;
  Console con;
  IoSystem io;
  InputEnv inp;
  FilesEnv files;
};

}  // namespace cat::test
