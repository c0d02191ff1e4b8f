/* The scan floor: walks the trees and reads every file's first two 256-byte records once (a map
   header, or a catalog's header), and the rest of every file whose header reads as a directory's;
   nothing else. Prints the count of catalogs and files read. */
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/format.h"

static long catalogs = 0, files = 0;
static unsigned char buf[1 << 20];

static void readFile(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return;
  ++files;
  const ssize_t n = read(fd, buf, MAP_HEADER_BYTES);
  int header = n >= DIR_ENTRY_BYTES && dir_header_last(buf) >= 1;
  for (int i = 0; header && i < HEADER_LAST_OFF; ++i)
    if (buf[i] != 0) header = 0;
  if (header) {
    ++catalogs;
    while (read(fd, buf, sizeof buf) > 0) {
    }
  }
  close(fd);
}

static void walk(const char* dir) {
  DIR* d = opendir(dir);
  if (d == NULL) return;
  struct dirent* e;
  char path[4096];
  while ((e = readdir(d)) != NULL) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
    if (e->d_type == DT_DIR) {
      walk(path);
    } else if (e->d_type == DT_REG) {
      readFile(path);
    }
  }
  closedir(d);
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) walk(argv[i]);
  printf("%ld catalogs, %ld files\n", catalogs, files);
  return 0;
}
