// catsuite dump: a directory file's entries 2 to L (those the file holds whole, of the records that
// any catalog can have) as a table, JSON or CSV, written record by record as they are read off the
// file's bytes, so that a catalog of 32,766 maps takes no more memory than its bytes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "suitefiles.h"

namespace cat::report {

enum class DumpForm { Table, Json, Csv };

// bytes: the file as far as any catalog reaches; length: the file's own length; file: its name as
// given (any bytes).
void writeDump(std::ostream& out, const suite::Bytes& bytes, uint64_t length, const std::string& file, DumpForm form);

}  // namespace cat::report
