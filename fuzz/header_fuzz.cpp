// Fuzzes a map file's header records under ADD, then FIND, LIST and DELETE of that map.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cat::fuzz;
  const auto p = parts(data, size, 2);
  Project proj = standard(20);
  put(proj, "NEW", p[0]);
  put(proj, "M05.HD", p[0]);
  proj.input = p[1].empty() ? "2 NEW\n4\n3 NEW\n2 M05\n5 NEW\n2 NEW\n1\n" : text(p[1]);
  const Ran r = run(proj);
  expectExitStatus(r);
  expectWellFormed(r.project());
  return 0;
}
