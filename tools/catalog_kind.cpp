// What a file is: a catalog or not.
#include "catalog_kind.h"

#include "text_out.h"

namespace cat::report {

namespace {

std::string count(uint64_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// What a file that does not read as a catalog holds, by its first bytes.
std::string describe(const tool::FileStart& s) {
  // The tests go from the narrowest case to the widest. An empty file would also pass the size
  // test below, so it is named first.
  if (s.facts.size == 0) return "an empty file";
  if (s.readsAsMap()) return "a map file (its header gives map type " + std::to_string(s.type) + ")";
  if (s.text) return "a text file";
  if (s.facts.size < DIR_ENTRY_BYTES)
    return "a file of " + count(s.facts.size, "byte", "bytes") + ", too short for a directory header";
  return "its first " + std::to_string(DIR_ENTRY_BYTES) + " bytes are no directory header (all zero bytes but a last " +
         "entry index from 1 to " + std::to_string(DIR_LAST_INDEX_MAX) + ")";
}

}  // namespace

// Fewer bytes than one whole entry never pass. A last entry index of 1 does: it is a catalog with
// no maps, since map entries start at index 2.
bool readsAsDirectoryHeader(const uint8_t* b, size_t got) {
  if (got < DIR_ENTRY_BYTES) return false;
  for (int i = 0; i < HEADER_LAST_OFF; ++i)
    if (b[i] != 0) return false;
  return dir_header_last(b) >= 1;
}

// The order of the tests is the rule. A file that cannot be read leaves role at NoFile, whatever
// force says.
CatalogFile identify(Host& host, const suite::SuiteNames& names, const std::string& name, bool force) {
  CatalogFile c;
  c.path = host.resolve(name);
  c.start = tool::readFileStart(c.path);
  if (!c.start.read) {
    c.what = tool::unreadable(c.start.facts);
    return c;
  }
  // Tested before force, so --force cannot turn one of the suite's own files into a catalog.
  if (const std::string own = names.ownRole(c.path); !own.empty()) {
    c.role = FileRole::SuiteFile;
    c.what = own + ", never a catalog";
    return c;
  }
  // Tested before the bytes, so a named project or MASTER file with a damaged header still counts
  // as a catalog and can be repaired.
  c.named = names.catalogRole(c.path);
  if (!c.named.empty()) {
    c.role = FileRole::Named;
  } else if (readsAsDirectoryHeader(c.start.head.data(), c.start.got)) {
    c.role = FileRole::ReadsAsCatalog;
  } else if (force) {
    c.role = FileRole::Forced;
  } else {
    c.role = FileRole::NotCatalog;
    c.what = "does not read as a catalog: " + describe(c.start);
  }
  return c;
}

// The --force hint is added for NotCatalog alone, because identify settles suite files and
// unreadable files before it looks at force.
std::string refusal(const std::string& name, const CatalogFile& f, bool writes) {
  std::string after = writes ? "nothing written" : "nothing read";
  if (f.role == FileRole::NotCatalog)
    after += writes ? " (--force takes it as a damaged catalog that the suite's files do not name)"
                    : " (--force reads it as a catalog)";
  return tool::refusal(name, f.what, after);
}

}  // namespace cat::report
