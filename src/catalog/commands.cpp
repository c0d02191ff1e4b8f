// ADD, FIND, LIST and DELETE.
#include "catalog/commands.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "files/directory.h"
#include "files/format.h"

namespace cat {

using namespace layout;

namespace {

const Layout kAskName{lit(" ENTER MAP NAME "), noEnd};

void readLine(Run& run) {
  Word last = 0;
  READIN(run.in, run.line.text, run.line.len, run.line.pos, last);
}

// What a command clears around its prompt for a name, each as it always has: ADD its name first,
// then the first 10 words of the name and of the line to blanks before the read; FIND nothing;
// DELETE its name first, the line before the read and the name again after it.
enum class Clearing { Add, Find, Delete };

// The map name: the next word of the line, or the first word of a line read after the prompt.
void takeName(Run& run, Words name, Clearing c) {
  if (c != Clearing::Find) CLRBUF(name, 16);
  GTWORD(run.in, run.line.text, name, run.line.pos);
  if (!emptyText(name)) return;
  run.io.writeFormatted(kConsole, kAskName, {});
  if (c == Clearing::Add)
    for (size_t i = 0; i < 10; ++i) name[i] = run.line.text[i] = 32;
  if (c == Clearing::Delete) CLRBUF(run.line.text, run.line.len);
  readLine(run);
  if (c == Clearing::Delete) CLRBUF(name, 16);
  GTWORD(run.in, run.line.text, name, run.line.pos);
}

// ADD's records: the map's type and counts, and how the command ended.
const Layout kItems{lit(" TYPE IS "), I(5), lit("  # OF ITEMS "), I(5), lit(" # OF SUBJ "), I(5)};
const Layout kRows{lit(" TYPE IS"), I(5), lit(" # OF ROWS"), I(5), lit(" # OF COLS"), I(5), lit(" # OF ATTS"), I(5)};
const Layout kType{lit(" TYPE IS"), I(5)};
const Layout kIllegal{lit(" TYPE IS"), I(5), lit(" TYPE IS ILLEGAL FOR A MAP...IT CAN NOT BE ADDED")};
const Layout kDamaged{lit(" PROJECT FILE HEADER IS DAMAGED - MAP NOT ADDED - USE catsuite repair")};
const Layout kListed{lit(" THIS NAME ALREADY EXISTS IN THE NAMES LIST")};
const Layout kNoFile{lit(" CAN NOT OPEN MAP "), A(1).times(10)};
const Layout kNoHeader{lit(" COULD NOT READ THE HEADERS FOR THIS MAP")};
const Layout kAdded{lit(" OK!  MAP ADDED")};

// ADD's records, each written as the step it follows is taken.
class MenuAdd final : public AddSink {
 public:
  MenuAdd(IoSystem& io, CWords name) : io_(io), name_(name) {}
  void headerRead(const AddFacts& f) override {
    const Word type = f.type;
    const auto& header = f.header;
    // Each record's fields are words, written as a row.
    if (type < 6 || (type >= 10 && type <= 12)) {
      const Word row[] = {type, at(header, MAP_ITEMS_WORD), at(header, MAP_SUBJ_WORD)};
      io_.writeRow(kConsole, kItems, row);
    }
    if (map_type_rows_shown(type)) {
      const Word row[] = {type, at(header, MAP_ROWS_WORD), at(header, MAP_COLS_WORD), at(header, MAP_SUBJ_WORD)};
      io_.writeRow(kConsole, kRows, row);
    }
    if (type >= 16 && type <= MAP_TYPE_LAST) io_.writeRow(kConsole, kType, CWords(&type, 1));
    if (!map_type_legal(type)) io_.writeRow(kConsole, kIllegal, CWords(&type, 1));
  }
  void ended(AddOutcome o, const AddFacts&) override {
    switch (o) {
      case AddOutcome::DamagedHeader: io_.writeFormatted(kConsole, kDamaged, {}); break;
      case AddOutcome::AlreadyListed: io_.writeFormatted(kConsole, kListed, {}); break;
      case AddOutcome::NoMapFile: {
        std::array<Word, 10> shown;
        for (size_t i = 0; i < shown.size(); ++i) shown[i] = lowByte(name_[i]);
        io_.writeFormatted(kConsole, kNoFile, {CWords(shown)});
        break;
      }
      case AddOutcome::NoWholeHeader: io_.writeFormatted(kConsole, kNoHeader, {}); break;
      case AddOutcome::Added: io_.writeFormatted(kConsole, kAdded, {}); break;
      case AddOutcome::IllegalType:  // refused with the type record
      case AddOutcome::DirectoryFull:  // ADDMAP said so
      case AddOutcome::EntryAccessFailed:  // the directory routines said so
        break;
    }
  }

 private:
  IoSystem& io_;
  CWords name_;  // the name as typed
};

// FIND's and LIST's records.
const Layout kNotFound{lit(" MAP NOT FOUND")};
const Layout kFound{lit(" "), A(2).times(ENTRY_NAME_WORDS), lit(" TYPE"), I(5), lit(" SUBJs"), I(5),
                    lit(" ITEMS"), I(5), I(5)};
const Layout kHeading{lit(" NAME            BITS/STATUS TYPE SUBJ ITEM ITRO COLS"), lit(" BYTE")};
const Layout kRow{lit(" "), A(2).times(ENTRY_NAME_WORDS), I(3), X(3), I(3), I(5).times(6)};

}  // namespace

void cmdAdd(Run& run) {
  IoSystem& io = run.io;
  auto& name = run.choiceWord;
  takeName(run, name, Clearing::Add);
  MenuAdd records(io, name);
  AddFacts facts;
  addNamedMap(run, name, records, facts);
  name[0] = 0;
}

void cmdFind(Run& run) {
  IoSystem& io = run.io;
  auto& e = run.entry;
  takeName(run, e, Clearing::Find);
  Word found = 0, freeSlot = 0;
  FNDMAP(run.files, run.counts.maps, e, kProject, found, freeSlot);
  if (found == 0) io.writeFormatted(kConsole, kNotFound, {});
  run.choiceWord[0] = 0;
  if (found == 0) return;
  // The last field is a word that nothing sets: it always shows 0.
  std::array<Word, ENTRY_NAME_WORDS + 4> row;
  std::copy_n(e.begin(), ENTRY_NAME_WORDS, row.begin());
  const Word rest[] = {at(e, ENTRY_TYPE_WORD), at(e, ENTRY_SUBJ_WORD), at(e, ENTRY_ITEM_WORD), 0};
  std::copy(std::begin(rest), std::end(rest), row.begin() + ENTRY_NAME_WORDS);
  io.writeRow(kConsole, kFound, row);
}

void cmdList(Run& run) {
  IoSystem& io = run.io;
  io.writeFormatted(kConsole, kHeading, {});
  run.choiceWord[0] = 0;
  if (run.counts.maps <= 0) return;
  auto& e = run.entry;
  const int32_t lastIndex = static_cast<int32_t>(run.counts.maps) + 1;
  Word status = 0;  // a failed read is reported by GETMAP; the row shows what the buffer holds
  for (int32_t k = 2; k <= lastIndex; ++k) {
    GETMAP(run.files, kProject, k, e, status);
    std::array<Word, 2> bits{at(e, ENTRY_FLAGS_WORD), 0};
    UNPKCH(bits, 2);
    for (int i = 0; i < ENTRY_NAME_WORDS; ++i) {
      Word& w = e[static_cast<size_t>(i)];
      if (w == 0) w = 0x2020;
      else if (w < 256) w = wrap16(w + 0x2000);
    }
    std::array<Word, ENTRY_NAME_WORDS + 8> row;
    std::copy_n(e.begin(), ENTRY_NAME_WORDS, row.begin());
    const Word rest[] = {bits[0], bits[1], at(e, ENTRY_TYPE_WORD), at(e, ENTRY_SUBJ_WORD),
                         at(e, ENTRY_ITEM_WORD), at(e, ENTRY_ITRO_WORD), at(e, ENTRY_COLS_WORD), at(e, ENTRY_BYTE_WORD)};
    std::copy(std::begin(rest), std::end(rest), row.begin() + ENTRY_NAME_WORDS);
    io.writeRow(kConsole, kRow, row);
  }
}

void cmdDelete(Run& run) {
  auto& e = run.entry;
  takeName(run, e, Clearing::Delete);
  Word index = 0;  // DELMAP reports a name that is not there itself
  deleteNamedMap(run, e, index);
  run.choiceWord[0] = 0;
}

}  // namespace cat
