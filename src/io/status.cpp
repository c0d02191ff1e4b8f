// Descriptions of the status numbers.
#include "io/status.h"

namespace cat::st {

std::string describe(Word status) {
  switch (status) {
    // IoSystem::fatal prints kEofReport in place of kEof but passes the unchanged status here, so
    // both share one text.
    case kEof: case kEofReport: return "end of file encountered";
    case kIntOverflow: return "integer too large for its field";
    case kIntChar: return "invalid character in integer field";
    case kDeviceForm: return "direct or unformatted access to a device";
    case kRecOnSeq: return "record number given for a sequential file";
    case kSeqOnDirect: return "sequential transfer on a direct file";
    case kFormMismatch: return "formatted and unformatted transfers mixed";
    case kReconnect: return "file already open with other settings";
    case kKeepScratch: return "scratch file cannot be kept";
    case kScratchName: return "scratch file given a name";
    case kRecNumber: return "record number out of range";
    case kRecLength: return "record length out of range";
    case kRewindCon: return "console cannot be rewound";
    case kDeleteDenied: return "file cannot be deleted";
    // readSeq returns this once an earlier read has set the stream's eof flag; the read that meets
    // the end gets kEof.
    case kAfterEof: return "read after end of file";
    case kLineTooLong: return "console line too long";
    case kConnectedElsewhere: return "file already open on another unit";
    case kAccess: return "access denied";
    case kExists: return "file already exists";
    case kNotFound: return "file not found";
    case kTooMany: return "too many open files";
    // From readSeq: a lead byte other than 4B, a length byte above 82, or two length bytes that
    // differ.
    case kBadFraming: return "file is not in unformatted sequential form";
    case kReadOnly: return "file is read-only or locked";
    case kDiskFull: return "disk full";
    case kReadFail: return "read failure";
    case kLogical: return "invalid logical value";
    // readSeqInto returns this after copying what there is: a 10-byte record read into 16 bytes
    // fills the first 10.
    case kListTooLong: return "record too short for the data requested";
    case kWriteTooLong: return "data too long for the record";
    // A status without a case of its own still gets a description in the report.
    default: return "input/output failure";
  }
}

}  // namespace cat::st
