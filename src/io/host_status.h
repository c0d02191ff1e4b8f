// The status that a failed call of the host gives: one table of (the call, the host's error).
#pragma once

#include "platform/host.h"
#include "text/word.h"

namespace cat {

// The host calls that the record files make. (The error report names its operations on its
// own: see Op in io/iosys.h.)
enum class HostOp { Open, Read, Write, Truncate, Sync, Remove };

// The status of a call that failed with the error; None stands for a failure without a reason
// given, and counts as an input/output failure. Remove: the status that the close of a file to be
// deleted gives for the removal's result, where None is the removal done.
Word hostStatus(HostOp op, HostErr err);

}  // namespace cat
