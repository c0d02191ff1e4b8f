// Directory operations on a directory file (the project file or the MASTER directory file):
// finding a map (FNDMAP), adding or updating one from its header (ADDMAP), deleting one and
// closing the gap (DELMAP, DELENT; DELENTS for many in one pass), and reading or initializing the
// header (TREDIR).
#pragma once

#include <cstdint>
#include <span>

#include "files/cache.h"
#include "text/word.h"

namespace cat {

void FNDMAP(FilesEnv& env, Word maps, Words name, Word channel, Word& found, Word& freeSlot);
void ADDMAP(FilesEnv& env, Word& last, Word& maps, Words name, CWords header, Word channel, Word& status);
// found, when given, receives the index of the entry found (0 when none was), and removed (16
// words), when given, the entry as it was before it was removed.
void DELMAP(FilesEnv& env, Word& last, Word& maps, Words name, Word channel, Word& status, Word* found = nullptr,
            Words removed = {});
// Removes the entry at the index (2 to last) and closes the gap, as DELMAP does once it has found
// the map; the buffer (16 words) carries the entries moved.
void DELENT(FilesEnv& env, Word& last, Word& maps, Word index, Words buffer, Word channel, Word& status);
// Removes several entries at once: leaves the file byte for byte as DELENT of each, one after
// another, leaves it, in one ordered pass. gone: the entries by their indexes as they stand now
// (each from 2 to last, once), in the order in which the removals one after another take them.
void DELENTS(FilesEnv& env, Word& last, Word& maps, std::span<const int32_t> gone, Word channel, Word& status);
// ADDMAP's status when the directory holds its last possible entry already: the map is not added.
constexpr Word kDirFull = 1;
// DELMAP's status when no entry holds the name.
constexpr Word kNotListed = 1;
// TREDIR's status for a file that holds part of a header record only (1 to 31 bytes): it is
// neither read nor initialized.
constexpr Word kDirCutShort = 2;

// True when the header's last entry index is below 1 while an entry that the file holds after
// the header has a name: maps that no count reaches, which an ADD at entry 2 would overwrite.
bool mapsPastBadHeader(FilesEnv& env, Word channel);

void TREDIR(FilesEnv& env, Word& first, Word& last, Word& maps, Word channel, CWords fileName, Word& status);

}  // namespace cat
