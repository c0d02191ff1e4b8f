// The one rule that says whether a file is a catalog (a directory file): the project file or the
// MASTER file that the folder's INTRPROC and state file name, or a file that reads as a directory
// file as catmnt writes them (its header entry all zero bytes but a last entry index from 1 to
// 32,767). INTRPROC, CMDLINE, a state file and an auxiliary file are never catalogs, whatever
// their bytes; any other file is one only when the user insists (--force: a damaged copy whose
// header is too rotted for the rule). What each file is, when it is not one, for the line that
// refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common.h"
#include "suite_names.h"

namespace cat::report {

// The rule on a file's first bytes (got of them).
bool readsAsDirectoryHeader(const uint8_t* bytes, size_t got);

enum class FileRole {
  Named,           // the project file or the MASTER file of the suite's files
  ReadsAsCatalog,  // a directory file by its header
  Forced,          // taken as a catalog because the user said so
  SuiteFile,       // one of the suite's own files: never a catalog
  NotCatalog,      // a file that does not read as a catalog
  NoFile,          // missing, no regular file, or not readable
};

struct CatalogFile {
  FileRole role = FileRole::NoFile;
  std::string path;         // the host path
  std::string named;        // Named: "project" or "master"
  tool::FileStart start;    // its first bytes and what it is
  std::string what;         // what it is, when it is no catalog ("a map file (its header gives type 2)")
  bool catalog() const { return role == FileRole::Named || role == FileRole::ReadsAsCatalog || role == FileRole::Forced; }
};

// What the file of the name (as catmnt gives names) is, in the folder the host works in.
CatalogFile identify(Host& host, const suite::SuiteNames& names, const std::string& name, bool force);

// The line that refuses a file that is no catalog: a writer ("nothing written", --force offered
// where it may apply) or a reader ("nothing read", --force reads it as one).
std::string refusal(const std::string& name, const CatalogFile& f, bool writes);

}  // namespace cat::report
