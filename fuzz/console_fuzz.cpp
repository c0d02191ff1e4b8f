// Fuzzes the console input of a session on a project of two records; the first byte chooses
// whether the console is a terminal.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cat::fuzz;
  if (size == 0) return 0;
  Project proj = standard(20);
  proj.terminal = (data[0] & 1) != 0;
  proj.input.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  const Ran r = run(proj, {"SCRIPT"});
  expectExitStatus(r);
  expectWellFormed(r.project());
  return 0;
}
