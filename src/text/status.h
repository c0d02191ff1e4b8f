// The status numbers that the program's operations return (0 done, -1 end of file, a positive
// number a failure), with the tests that the callers make of them. The one-line descriptions of
// the error report are in io/status.h.
#pragma once

#include "text/word.h"

namespace cat::st {

constexpr Word kOk = 0;
constexpr Word kEof = -1;
constexpr Word kIntOverflow = 6100;
constexpr Word kIntChar = 6101;
constexpr Word kDeviceForm = 6202;
constexpr Word kRecOnSeq = 6203;
constexpr Word kSeqOnDirect = 6204;
constexpr Word kFormMismatch = 6205;
constexpr Word kReconnect = 6209;
constexpr Word kKeepScratch = 6300;
constexpr Word kScratchName = 6301;
constexpr Word kRecNumber = 6311;
constexpr Word kRecLength = 6315;
constexpr Word kRewindCon = 6403;
constexpr Word kDeleteDenied = 6404;
constexpr Word kAfterEof = 6405;
constexpr Word kLineTooLong = 6407;
constexpr Word kConnectedElsewhere = 6413;
constexpr Word kAccess = 6414;
constexpr Word kExists = 6415;
constexpr Word kNotFound = 6416;
constexpr Word kTooMany = 6417;
constexpr Word kBadFraming = 6419;
constexpr Word kReadOnly = 6421;
constexpr Word kDiskFull = 6422;
constexpr Word kReadFail = 6500;
constexpr Word kEofReport = 6501;
constexpr Word kLogical = 6507;
constexpr Word kListTooLong = 6508;
constexpr Word kWriteTooLong = 6601;

// A failure: any positive status (end of file is none).
constexpr bool isError(Word status) { return status > 0; }
// The input has run out: the end of the input reached, or a read made after it was reached.
constexpr bool isEndOfInput(Word status) { return status == kEof || status == kAfterEof; }

}  // namespace cat::st
