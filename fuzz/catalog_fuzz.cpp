// Fuzzes the project file and the MASTER directory file under a command sequence. The seeds of
// damaged catalogs in corpus/catalog are written by make_seeds.py.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cat::fuzz;
  const auto p = parts(data, size, 3);
  Project proj = standard(0);
  put(proj, "PROJ.DT", p[0]);
  put(proj, "MASTER", p[1]);
  proj.input = p[2].empty() ? "4\n2 NEW\n3 M01\n5 M00\n2 M00\n4\n1\n" : text(p[2]);
  const Ran r = run(proj);
  expectExitStatus(r);
  // A catalog that was well formed stays so.
  const Bytes& before = p[0];
  if (!before.empty() && before.size() % DIR_RECORD_BYTES == 0) {
    const int last = dir_header_last(before.data());
    if (last >= 1 && static_cast<size_t>(last) <= before.size() / DIR_ENTRY_BYTES) expectWellFormed(r.project());
  }
  return 0;
}
