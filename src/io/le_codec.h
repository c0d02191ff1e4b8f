/* Little-endian numbers in bytes, read and written byte by byte: the one codec of the 16-bit
 * words of every file of the system (io/coding.h's words and word arrays, files/format.h's
 * entries and headers). Plain C, so that the benchmark's C floors use it too. */
#ifndef CATMNT_IO_LE_CODEC_H
#define CATMNT_IO_LE_CODEC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A 16-bit word, two's complement, low byte first. */
static inline int16_t le16_get(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }
static inline void le16_put(uint8_t* p, int16_t w) {
  const uint16_t u = (uint16_t)w;
  p[0] = (uint8_t)(u & 0xFF);
  p[1] = (uint8_t)(u >> 8);
}

/* Eight bytes as one number (written out byte by byte, which the compiler makes one load on a
 * little-endian machine). */
static inline uint64_t le64_get(const uint8_t* p) {
  return (uint64_t)p[0] | (uint64_t)p[1] << 8 | (uint64_t)p[2] << 16 | (uint64_t)p[3] << 24 | (uint64_t)p[4] << 32 |
         (uint64_t)p[5] << 40 | (uint64_t)p[6] << 48 | (uint64_t)p[7] << 56;
}

#ifdef __cplusplus
}
#endif

#endif
