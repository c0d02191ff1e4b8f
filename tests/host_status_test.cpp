// The status that a failed host call gives: the same whether or not a host turns its error into
// another one first, and the statuses that the record files have always shown.
#include <gtest/gtest.h>

#include "io/host_status.h"

namespace cat {
namespace {

constexpr HostErr kAll[] = {HostErr::None,     HostErr::NotFound, HostErr::Exists, HostErr::Access, HostErr::TooMany,
                            HostErr::ReadOnly, HostErr::DiskFull, HostErr::Io,     HostErr::Busy};

// What the machine's hosts make of an error of the system before they return it.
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

}  // namespace
}  // namespace cat
