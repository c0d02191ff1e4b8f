/* The FIND floor: the directory read once (one read per record) with a name index, then each
 * "3 NAME" line looked up and its record written, in 64 KiB writes. */
#include "floor.h"

int main(void) {
  readInput();
  Dir d;
  loadDir(&d, kProject);
  Names names;
  namesInit(&names, d.bytes);
  for (int e = 2; e <= d.last; ++e) namesAdd(&names, e);
  announce(0);
  countAndMenu(d.last - 1, 0);
  size_t n;
  const char* line;
  while ((line = nextLine(&n)) != NULL) {
    if (n >= 1 && line[0] == '1') break;
    uint8_t key[8] = {0};
    memcpy(key, line + 2, n - 2 < 8 ? n - 2 : 8);
    const int e = namesFind(&names, key);
    if (e == 0) {
      emits(" MAP NOT FOUND");
    } else {
      const uint8_t* p = d.bytes + (size_t)(e - 1) * 32;
      emits(" ");
      emit(p, 16);
      emits(" TYPE");
      num(word(p + 18), 5);
      emits(" SUBJs");
      num(word(p + 22), 5);
      emits(" ITEMS");
      num(word(p + 24), 5);
      num(0, 5);
    }
    countAndMenu(d.last - 1, 0);
  }
  emits("\r\n");
  flushOut();
  return 0;
}
