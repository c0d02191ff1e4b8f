// The status that a failed host call gives: the same whether or not a host turns its error into
// another one first, and the statuses that the record files have always shown.
#include <gtest/gtest.h>

#include <cerrno>

#include "io/host_status.h"
#include "platform/system_host.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace cat {
namespace {

constexpr HostErr kAll[] = {HostErr::None,     HostErr::NotFound, HostErr::Exists, HostErr::Access, HostErr::TooMany,
                            HostErr::ReadOnly, HostErr::DiskFull, HostErr::Io,     HostErr::Busy};

// Errors that a host may report in another form for one operation (a write refused as read-only
// rather than as denied, say): the table gives them the same status.
HostErr posixAdjusted(HostOp op, HostErr e) {
  if (op == HostOp::Read && e == HostErr::ReadOnly) return HostErr::Io;
  if (op == HostOp::Write && e == HostErr::Access) return HostErr::ReadOnly;
  if (op == HostOp::Sync && (e == HostErr::ReadOnly || e == HostErr::Access)) return HostErr::Io;
  return e;
}
HostErr windowsAdjusted(HostOp op, HostErr e) {
  if (op == HostOp::Read && (e == HostErr::ReadOnly || e == HostErr::Busy)) return HostErr::Io;
  if (op == HostOp::Write && e == HostErr::Access) return HostErr::ReadOnly;
  if (op == HostOp::Sync && e != HostErr::DiskFull) return HostErr::Io;
  return e;
}

TEST(HostStatus, AHostThatAdjustsItsErrorsGivesTheSameStatus) {
  for (HostOp op : {HostOp::Open, HostOp::Read, HostOp::Write, HostOp::Truncate, HostOp::Sync, HostOp::Remove}) {
    for (HostErr e : kAll) {
      const int where = static_cast<int>(op) * 100 + static_cast<int>(e);
      EXPECT_EQ(hostStatus(op, e), hostStatus(op, posixAdjusted(op, e))) << where;
      EXPECT_EQ(hostStatus(op, e), hostStatus(op, windowsAdjusted(op, e))) << where;
    }
  }
}

TEST(HostStatus, TheStatusesOfTheRecordFiles) {
  struct Case {
    HostOp op;
    HostErr err;
    Word status;
  };
  const Case cases[] = {
      {HostOp::Open, HostErr::None, 6500},      {HostOp::Open, HostErr::NotFound, 6416},
      {HostOp::Open, HostErr::Exists, 6415},    {HostOp::Open, HostErr::Access, 6414},
      {HostOp::Open, HostErr::ReadOnly, 6414},  {HostOp::Open, HostErr::TooMany, 6417},
      {HostOp::Open, HostErr::Busy, 6421},      {HostOp::Read, HostErr::None, 6500},
      {HostOp::Read, HostErr::Io, 6500},        {HostOp::Read, HostErr::ReadOnly, 6500},
      {HostOp::Read, HostErr::Busy, 6500},      {HostOp::Write, HostErr::Access, 6421},
      {HostOp::Write, HostErr::ReadOnly, 6421}, {HostOp::Write, HostErr::DiskFull, 6422},
      {HostOp::Write, HostErr::Io, 6500},       {HostOp::Truncate, HostErr::ReadOnly, 6421},
      {HostOp::Truncate, HostErr::DiskFull, 6422}, {HostOp::Sync, HostErr::None, 6500},
      {HostOp::Sync, HostErr::Access, 6500},    {HostOp::Sync, HostErr::DiskFull, 6422},
      {HostOp::Remove, HostErr::None, 0},       {HostOp::Remove, HostErr::Access, 6404},
      {HostOp::Remove, HostErr::ReadOnly, 6404}, {HostOp::Remove, HostErr::NotFound, 0},
      {HostOp::Remove, HostErr::Io, 6404},      {HostOp::Remove, HostErr::Busy, 6404},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hostStatus(c.op, c.err), c.status) << static_cast<int>(c.op) << " " << static_cast<int>(c.err);
}

// Every call that failed gives a failure, whatever the error; a removal too, but of a file that
// is gone already (a CMDLINE that stayed would run its typed-ahead line again).
TEST(HostStatus, AFailedTransferIsNeverDone) {
  for (HostOp op : {HostOp::Open, HostOp::Read, HostOp::Write, HostOp::Truncate, HostOp::Sync})
    for (HostErr e : kAll) EXPECT_GT(hostStatus(op, e), 0) << static_cast<int>(op) << " " << static_cast<int>(e);
  for (HostErr e : kAll) {
    if (e != HostErr::None && e != HostErr::NotFound) {
      EXPECT_GT(hostStatus(HostOp::Remove, e), 0) << static_cast<int>(e);
    }
  }
}

// The machine's host's own mapping of the system's errors, through the table to the statuses the
// user sees.
TEST(HostStatus, TheMachinesErrorsGiveTheirStatuses) {
  struct Case {
    int osError;
    HostOp op;
    Word status;
  };
#ifdef _WIN32
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, HostOp::Open, 6416},  {ERROR_PATH_NOT_FOUND, HostOp::Open, 6416},
      {ERROR_FILE_EXISTS, HostOp::Open, 6415},     {ERROR_ACCESS_DENIED, HostOp::Open, 6414},
      {ERROR_SHARING_VIOLATION, HostOp::Open, 6414}, {ERROR_TOO_MANY_OPEN_FILES, HostOp::Open, 6417},
      {ERROR_WRITE_PROTECT, HostOp::Write, 6421},  {ERROR_ACCESS_DENIED, HostOp::Write, 6421},
      {ERROR_DISK_FULL, HostOp::Write, 6422},      {ERROR_HANDLE_DISK_FULL, HostOp::Write, 6422},
      {ERROR_CRC, HostOp::Read, 6500},             {ERROR_LOCK_VIOLATION, HostOp::Read, 6500},
      {ERROR_FILE_NOT_FOUND, HostOp::Remove, 0},   {ERROR_ACCESS_DENIED, HostOp::Remove, 6404},
      {ERROR_SHARING_VIOLATION, HostOp::Remove, 6404}, {ERROR_DISK_FULL, HostOp::Sync, 6422},
  };
#else
  const Case cases[] = {
      {ENOENT, HostOp::Open, 6416},  {ENOTDIR, HostOp::Open, 6416}, {EEXIST, HostOp::Open, 6415},
      {EACCES, HostOp::Open, 6414},  {EPERM, HostOp::Open, 6414},   {EROFS, HostOp::Open, 6414},
      {EMFILE, HostOp::Open, 6417},  {ENFILE, HostOp::Open, 6417},  {EACCES, HostOp::Write, 6421},
      {EROFS, HostOp::Write, 6421},  {EBADF, HostOp::Write, 6421},  {ENOSPC, HostOp::Write, 6422},
      {EDQUOT, HostOp::Write, 6422}, {EFBIG, HostOp::Write, 6422},  {EIO, HostOp::Write, 6500},
      {EIO, HostOp::Read, 6500},     {EROFS, HostOp::Read, 6500},   {ENOSPC, HostOp::Sync, 6422},
      {EIO, HostOp::Sync, 6500},     {ENOENT, HostOp::Remove, 0},   {EACCES, HostOp::Remove, 6404},
      {EROFS, HostOp::Remove, 6404}, {EBUSY, HostOp::Remove, 6404},
  };
#endif
  for (const Case& c : cases)
    EXPECT_EQ(hostStatus(c.op, hostErrOf(c.osError)), c.status) << c.osError << " " << static_cast<int>(c.op);
}

}  // namespace
}  // namespace cat
