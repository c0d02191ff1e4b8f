// Fuzzes the start-up files: INTRPROC, the project state file and CMDLINE, then a short session.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cat::fuzz;
  const auto p = parts(data, size, 4);
  Project proj = standard(3);
  put(proj, "INTRPROC", p[0]);
  put(proj, "PROJ.IP", p[1]);
  if (!p[2].empty()) put(proj, "CMDLINE", p[2]);
  proj.input = p[3].empty() ? "4\n3 M01\n1\n" : text(p[3]);
  expectExitStatus(run(proj, {"SCRIPT"}));
  return 0;
}
