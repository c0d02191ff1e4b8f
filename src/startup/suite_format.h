// The layouts of the suite's own files that start-up reads, shared by the reader (rdintr.cpp,
// prjset.cpp) and catsuite's writers (tools/suitefiles.cpp), as files/format.h is for the
// directory file.
//
// INTRPROC and the project state file are unformatted sequential files (the framing is
// io/seqcoding.h); each record is a run of little-endian words, names as word text. CMDLINE is
// one formatted record.
#pragma once

#include <cstddef>

#include "text/layout.h"

namespace cat::suitefmt {

// The words of the names that INTRPROC and the state file hold.
constexpr size_t kPathWords = 25;  // the MASTER path, the project file name
constexpr size_t kDirWords = 8;    // the working directory name
constexpr size_t kAuxWords = 12;   // each auxiliary file name

// The path records, INTRPROC's records 1 to 5 and the state file's 9 to 13, in this order:
// the MASTER path followed by the carried word, the project file name, the working directory,
// the auxiliary file name, the second auxiliary file name.
constexpr size_t kCarriedAt = 2 * kPathWords;              // byte of the carried word in the first
constexpr size_t kMasterRecordBytes = kCarriedAt + 2;      // 52
constexpr size_t kProjectRecordBytes = 2 * kPathWords;     // 50
constexpr size_t kDirRecordBytes = 2 * kDirWords;          // 16
constexpr size_t kAuxRecordBytes = 2 * kAuxWords;          // 24
constexpr size_t kPathRecords = 5;

// The state file: 17 records. A counted record is a count word and as many words as it says
// (up to its capacity); every other record is read at least as long as its size below, and the
// records that start-up does not use are carried as read.
constexpr size_t kStateRecords = 17;
constexpr size_t kStateNamesRecord = 2;    // counted: the names list
constexpr size_t kStateNamesCapacity = 300;
constexpr size_t kStateConsoleRecord = 3;  // the console input channel at byte 4
constexpr size_t kStateConInAt = 4;
constexpr size_t kStateListRecord = 5;     // counted, carried
constexpr size_t kStateListCapacity = 40;
constexpr size_t kStateFirstPathRecord = 9;  // records 9 to 13: the path records
constexpr size_t kStateCountsRecord = 14;    // the MASTER map count at byte 0, the map count at 2
constexpr size_t kStateMasterCountAt = 0;
constexpr size_t kStateMapCountAt = 2;
// Each record's size (index 1 to 17; the counted records' sizes are those of their count word).
constexpr size_t kStateRecordBytes[kStateRecords + 1] = {
    0, 2, 2, 12, 34, 2, 132, 264, 16,
    kMasterRecordBytes, kProjectRecordBytes, kDirRecordBytes, kAuxRecordBytes, kAuxRecordBytes,
    4, 20, 80, 172};

// CMDLINE: one line, the restart flag (a logical), an unused integer, then the character codes
// of the typed-ahead line, one a field; a code of 0 ends the line.
constexpr int kCmdRestartWidth = 1;
constexpr int kCmdUnusedWidth = 2;
constexpr int kCmdCodeWidth = 3;
constexpr size_t kCmdCodes = 80;
// The whole record, and the part after the restart flag.
inline layout::Layout cmdlineLayout() {
  return {layout::L(kCmdRestartWidth), layout::I(kCmdUnusedWidth), layout::I(kCmdCodeWidth).times(static_cast<int>(kCmdCodes))};
}
inline layout::Layout cmdlineCodesLayout() {
  return {layout::I(kCmdUnusedWidth), layout::I(kCmdCodeWidth).times(static_cast<int>(kCmdCodes))};
}

}  // namespace cat::suitefmt
