// Every finding and note, made here.
#include "finding.h"

#include <cstring>

#include "catalog_damage.h"
#include "catalog_report.h"
#include "files/format.h"

namespace cat::report {

namespace {

// No row sets both flags. A kind with neither is a finding that repair does not mend.
struct KindInfo {
  Kind kind;
  const char* name;
  bool damage, note;
};
// Every Kind has one row. The names reach users and the scripts that read the JSON and CSV, so
// changing one changes that output. A new Kind needs a row here, or it is reported under the first
// one.
constexpr KindInfo kKinds[] = {
    {Kind::Length, "length", true, false},
    {Kind::TooLong, "too-long", true, false},
    {Kind::NoHeader, "no-header", true, false},
    {Kind::LastIndex, "last-index", true, false},
    {Kind::Residue, "residue", true, false},
    {Kind::StrayBytes, "stray-bytes", true, false},
    {Kind::EmptyName, "empty-name", false, false},
    {Kind::RepeatedName, "repeated-name", false, false},
    {Kind::UnreachableName, "unreachable-name", false, false},
    {Kind::MissingMap, "missing-map", false, false},
    {Kind::SharedMapFile, "shared-map-file", false, false},
    {Kind::NotAMapFile, "not-a-map-file", false, false},
    {Kind::ShortMapHeader, "short-map-header", false, false},
    {Kind::HeaderMismatch, "header-mismatch", false, false},
    {Kind::UncataloguedMap, "uncatalogued-map", false, false},
    {Kind::UnreachableFile, "unreachable-map-file", false, false},
    {Kind::ProjectMissing, "project-missing", false, false},
    {Kind::NotAFile, "not-a-file", false, false},
    {Kind::SuiteFiles, "suite-files", false, false},
    {Kind::NewProject, "new-project", false, true},
    {Kind::OutsideFolder, "outside-folder", false, true},
    {Kind::UnreadSuiteFile, "unread-suite-file", false, true},
};

// Rows are found by their kind, not by position, so their order need not follow the enum; only the
// first row's place matters, as the fallback below.
const KindInfo& info(Kind k) {
  for (const KindInfo& i : kKinds)
    if (i.kind == k) return i;
  // A Kind without a row would be told as "length" and count as damage.
  return kKinds[0];
}

// Begins with its own semicolon, so it is appended straight to a statement: "...; 'catsuite repair
// P' mends it (cuts them)".
std::string mends(const std::string& file, const std::string& what) { return "; 'catsuite repair " + file + "' mends it (" + what + ")"; }

// Names the entry by index, since the name may be empty, repeated or impossible to type. It has no
// punctuation in front, so the caller writes what joins it: entry 5 of P gives "'catsuite remove P
// --entry 5' removes it".
std::string removesEntry(const EntryAt& e, const std::string& what) {
  return "'catsuite remove " + e.file + " --entry " + std::to_string(e.index) + "' removes " + what;
}

// The common start of an entry's line, as in "P: entry 5 ROAD". The colon or other text after it
// is left to the caller.
std::string where(const EntryAt& e) { return e.file + ": entry " + std::to_string(e.index) + " " + e.name; }

// Takes the text before the entries, the reverse of the struct's order, so that findings about the
// file as a whole can leave the entries out.
Finding of(Kind k, std::string text, std::vector<int> entries = {}) { return Finding{k, std::move(entries), std::move(text)}; }

}  // namespace

// The pointer is to a string literal in the table, so it stays valid for the whole run.
const char* kindName(Kind k) { return info(k).name; }
bool isDamage(Kind k) { return info(k).damage; }
bool isNote(Kind k) { return info(k).note; }

// Only words what the plan already holds; no file is read here. Apart from a file too short for a
// header, the damages are tested independently, so one catalog can yield several findings. The
// order in which they are added is the order the caller shows them in, and it has to keep step
// with repair.
std::vector<Finding> damageFindings(const DamagePlan& p, const std::string& file) {
  std::vector<Finding> out;
  const std::string f = file + ": ";
  if (p.tooShort) {
    out.push_back(of(Kind::NoHeader, f + "length " + std::to_string(p.length) + " holds no whole header entry (" +
                                         std::to_string(DIR_ENTRY_BYTES) + " bytes) and no map" +
                                         mends(file, "writes the empty header that catmnt initializes, after showing the "
                                                     "bytes it held")));
    // Without a whole header there is no last index and there are no entries, so nothing further
    // can be said of the file.
    return out;
  }
  if (p.tooLong)
    out.push_back(of(Kind::TooLong, f + "length " + std::to_string(p.length) + " runs past the last record that any " +
                                        "catalog can have: " + pastRecords(p) + mends(file, "cuts them")));
  // A padRecord of 0 means that the last record is whole.
  if (p.padRecord != 0)
    out.push_back(of(Kind::Length, f + "length " + std::to_string(p.length) + " is not a multiple of " +
                                       std::to_string(DIR_RECORD_BYTES) + ": " + partialRecord(p) + ", so " + cutEntries(p) +
                                       " not whole" + mends(file, "pads the record with zero bytes")));
  if (p.lastBelowOne) {
    // Three endings are possible: no map after the header, exactly one, or several. The singular
    // needs one run whose first and last entry are the same: 4 to 4 "holds a map", while 4 to 6,
    // or two runs, "hold maps".
    const std::string after = p.mapsAfterHeader.empty()
                                  ? ", and no entry after it holds a map"
                                  : ", while " + entryRuns(p.mapsAfterHeader) +
                                        (p.mapsAfterHeader.size() == 1 && p.mapsAfterHeader[0].first == p.mapsAfterHeader[0].second
                                             ? " holds a map"
                                             : " hold maps");
    out.push_back(of(Kind::LastIndex, f + lowHeader(p) + after + mends(file, "the last entry index becomes " + newLast(p))));
  }
  // Shares its kind with the case above, so the two are counted together under "last-index"; only
  // the text tells them apart.
  if (p.lastPastFile) out.push_back(of(Kind::LastIndex, f + pastFile(p) + mends(file, "the last entry index becomes " + newLast(p))));
  for (const Clearing& c : p.clearings) {
    if (c.repeats != 0) continue;  // left to the entry's own finding
    // The name is taken from the bytes as they will be after clearing. The length is bounded
    // because a name that fills its field has no NUL to end it.
    const std::string name(reinterpret_cast<const char*>(c.cleared.data()), strnlen(reinterpret_cast<const char*>(c.cleared.data()), ENTRY_NAME_BYTES));
    out.push_back(of(Kind::StrayBytes,
                     f + "entry " + std::to_string(c.index) + " " + printable(name) + ": cannot be reached by name: a byte that is not NUL follows " +
                         "the first NUL among its first 8 characters" + mends(file, "clears those bytes"),
                     {c.index}));
  }
  // A removal is a run of entries and makes one finding, however many it covers.
  for (const Removal& r : p.removals) {
    std::vector<int> entries;
    // A run at index 7 with a count of 3 lists the entries 7, 8 and 9.
    for (int i = 0; i < r.count; ++i) entries.push_back(r.index + i);
    out.push_back(of(Kind::Residue, f + describe(r) + ": " + cause(r) + mends(file, r.count == 1 ? "removes it" : "removes them"),
                     entries));
  }
  return out;
}

// Built without where(), which would leave a blank at the end where the name is missing.
Finding emptyName(const EntryAt& e) {
  return of(Kind::EmptyName, e.file + ": entry " + std::to_string(e.index) + " has an empty name; " + removesEntry(e, "it"),
            {e.index});
}

// Serves two cases. Normally the name as stored repeats an earlier entry. With afterClearing the
// entry has stray bytes, and clearing them would create the repeat; damageFindings() skips such an
// entry, so this is where it is told. Either way the entries list this one first and then the one
// it repeats, and the advice removes this one.
Finding repeatedName(const EntryAt& e, int first, bool afterClearing) {
  const std::string k = std::to_string(first);
  return of(afterClearing ? Kind::UnreachableName : Kind::RepeatedName,
            where(e) + (afterClearing ? ": cannot be reached by name: a byte that is not NUL follows the first NUL among "
                                        "its first 8 characters, and cleared, the name would repeat entry " + k +
                                            ", so repair leaves it; "
                                      : ": name repeats entry " + k + " in its first 8 characters, and FIND and DELETE "
                                        "reach entry " + k + "; ") +
                removesEntry(e, "this one"),
            {e.index, first});
}

// The reason stands in parentheses, so it should be a short phrase without a full stop.
Finding unreachableName(const EntryAt& e, const std::string& why) {
  return of(Kind::UnreachableName, where(e) + ": cannot be reached by name (" + why + "); " + removesEntry(e, "it"), {e.index});
}

// With a longer file name given, the line offers two ways out, renaming that file or removing the
// entry; without one, only the removal.
Finding missingMap(const EntryAt& e, const std::string& longer) {
  const std::string found =
      longer.empty() ? std::string()
                     : "; the file " + longer + " begins with its " + std::to_string(ENTRY_NAME_STORED) +
                           " stored characters (ADD keeps " + std::to_string(ENTRY_NAME_STORED) +
                           " characters of a longer typed name): renamed " + e.name +
                           ", it is found again, or";
  // The joint depends on the middle part: that part ends in ", or" and needs just a blank, while
  // without it a semicolon starts the advice.
  return of(Kind::MissingMap, where(e) + ": map file not found (by name or with .HD)" + found + (longer.empty() ? "; " : " ") +
                                  "'catsuite remove " + e.file + " --missing' removes the entry",
            {e.index});
}

// Told of the entry e, with first as the one it is compared to: e leads the list of entries, and
// the removal offered is that of e.
Finding sharedMapFile(const EntryAt& e, const std::string& mapFile, const EntryAt& first) {
  return of(Kind::SharedMapFile,
            where(e) + ": leads to the same map file " + mapFile + " as entry " + std::to_string(first.index) + " " + first.name +
                "; " + removesEntry(e, "this one"),
            {e.index, first.index});
}

// The text of what follows "is", so it has to be a noun phrase such as "a FIFO".
Finding notAMapFile(const EntryAt& e, const std::string& mapFile, const std::string& what) {
  return of(Kind::NotAMapFile,
            where(e) + ": its map file " + mapFile + " is " + what + ", not read; a map file put in its place is read, or " +
                removesEntry(e, "the entry"),
            {e.index});
}

// Offers only the removal of the entry; the map file itself is left to the user.
Finding shortMapHeader(const EntryAt& e, const std::string& mapFile) {
  return of(Kind::ShortMapHeader,
            where(e) + ": map file " + mapFile + " has no complete header; " + removesEntry(e, "the entry"), {e.index});
}

// Both descriptions come ready worded from the caller: gives from the map file, holds from the
// catalog. The advice names the entry by name, not by index, because the add that follows the
// remove needs the name as well.
Finding headerMismatch(const EntryAt& e, const std::string& gives, const std::string& holds) {
  return of(Kind::HeaderMismatch,
            where(e) + ": map header gives " + gives + ", the catalog holds " + holds + "; 'catsuite remove " + e.file + " " +
                e.name + "' and then 'catsuite add " + e.file + " " + e.name + "' enter it anew",
            {e.index});
}

// The parameter where hides the function of that name, so the start of the line is spelled out
// here. That also leaves room for "note:" right after the file.
Finding outsideFolder(const EntryAt& e, const std::string& where) {
  return of(Kind::OutsideFolder, e.file + ": note: entry " + std::to_string(e.index) + " " + e.name +
                                     " leads outside the working folder, to " + where,
            {e.index});
}

// Lists no entries, since the catalog has none for this file. The word is what the user types
// after add, passed apart from the file's own name.
Finding uncataloguedMap(const std::string& file, const std::string& mapFile, const std::string& word) {
  return of(Kind::UncataloguedMap, file + ": " + mapFile + " reads as a map file but the catalog does not list it; " +
                                       "'catsuite add " + file + " " + word + "' adds it");
}

// Unlike uncataloguedMap(), it offers no add command, since no name typed there would lead to the
// file.
Finding unreachableFile(const std::string& file, const std::string& mapFile, const std::string& because) {
  return of(Kind::UnreachableFile, file + ": " + mapFile + " reads as a map file, but no typed name reaches it: " + because +
                                       "; the file must be renamed to be added");
}

// A note, so a project file of 0 bytes does not count as damage, whereas one that is merely too
// short for a header does.
Finding newProject(const std::string& file) {
  return of(Kind::NewProject, file + ": note: holds no bytes: a new project file, which catmnt initializes at its first start");
}

Finding projectMissing(const std::string& file) {
  return of(Kind::ProjectMissing, file + ": named by the suite's files but not in the folder; 'catsuite open " + file +
                                      "' makes the project anew");
}

// The text of what follows "but" and has to bring its own verb, as in "is a folder".
Finding notAFile(const std::string& file, const std::string& what) {
  return of(Kind::NotAFile, file + ": named by the suite's files, but " + what + ", which catmnt cannot use; put the " +
                                "catalog back under its name, or 'catsuite open' makes the project anew");
}

// Takes no file, so the problem opens the line and must itself say which file it is about.
Finding suiteFiles(const std::string& problem) {
  return of(Kind::SuiteFiles, problem + "; 'catsuite open' writes the suite's files anew");
}

// The note for the suite's files: unlike suiteFiles(), it puts the given file in front, offers no
// command and is not counted.
Finding unreadSuiteFile(const std::string& file, const std::string& problem) {
  return of(Kind::UnreadSuiteFile, file + ": note: " + problem + ", so the names that the suite's files give are not known");
}

}  // namespace cat::report
