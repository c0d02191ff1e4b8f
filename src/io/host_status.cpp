// The table of host errors to status numbers.
#include "io/host_status.h"

#include <array>
#include <cstddef>

#include "text/status.h"

namespace cat {

namespace {

using namespace st;

constexpr size_t kErrs = static_cast<size_t>(HostErr::Busy) + 1;
constexpr size_t kOps = static_cast<size_t>(HostOp::Remove) + 1;

// A row for each call, a column for each error. A file that is read-only, locked or refused by
// the file system on a write shows as read-only; a read or a sync that fails for any reason but a
// full disk is a failure of the transfer itself; a file that cannot be opened because it is
// read-only is denied access; a file that is gone already needs no removal, while any other
// failed removal of an existing file is a file that cannot be deleted.
constexpr std::array<std::array<Word, kErrs>, kOps> kTable = {{
    //              None       NotFound   Exists         Access         TooMany        ReadOnly       DiskFull       Io             Busy
    /* Open     */ {kReadFail, kNotFound, kExists,       kAccess,       kTooMany,      kAccess,       kDiskFull,     kReadFail,     kReadOnly},
    /* Read     */ {kReadFail, kNotFound, kExists,       kAccess,       kTooMany,      kReadFail,     kDiskFull,     kReadFail,     kReadFail},
    /* Write    */ {kReadFail, kNotFound, kExists,       kReadOnly,     kTooMany,      kReadOnly,     kDiskFull,     kReadFail,     kReadOnly},
    /* Truncate */ {kReadFail, kNotFound, kExists,       kAccess,       kTooMany,      kReadOnly,     kDiskFull,     kReadFail,     kReadOnly},
    /* Sync     */ {kReadFail, kReadFail, kReadFail,     kReadFail,     kReadFail,     kReadFail,     kDiskFull,     kReadFail,     kReadFail},
    /* Remove   */ {kOk,       kOk,       kDeleteDenied, kDeleteDenied, kDeleteDenied, kDeleteDenied, kDeleteDenied, kDeleteDenied, kDeleteDenied},
}};

}  // namespace

Word hostStatus(HostOp op, HostErr err) {
  return kTable[static_cast<size_t>(op)][static_cast<size_t>(err)];
}

}  // namespace cat
