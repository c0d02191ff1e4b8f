// Record layouts: the items, their prepared form, and how a formatted record is built from a
// layout and values (layout.cpp, layout_columns.cpp; what each field writes in layout_fields.h).
// A line read into a layout's destinations is in line_read.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/word.h"

namespace cat::layout {

struct Item {
  enum Kind { Lit, Skip, Int, Chr, Log, Break, NoEnd } kind;
  int width = 0;
  std::string_view text;  // a literal's text: a string literal, which lives for the whole run
  int repeat = 1;
  // r such fields in a row.
  Item times(int r) const {
    Item c = *this;
    c.repeat = r;
    return c;
  }
};

// The items, named as they read in a layout: lit(" TYPE IS"), I(5), A(1).times(25), X(3), nl, eol.
inline Item lit(std::string_view s) { return Item{Item::Lit, 0, s}; }
inline Item X(int n) { return Item{Item::Skip, n, {}}; }
inline Item I(int w) { return Item{Item::Int, w, {}}; }
inline Item A(int w) { return Item{Item::Chr, w, {}}; }
inline Item L(int w) { return Item{Item::Log, w, {}}; }
inline const Item nl{Item::Break, 0, {}};     // record break
inline const Item noEnd{Item::NoEnd, 0, {}};  // the record is a prompt: no line end

// Whether an item is a field (takes a value when written, a destination when read).
constexpr bool isField(Item::Kind k) { return k == Item::Int || k == Item::Chr || k == Item::Log; }

// The records of one formatted write, one after another in one buffer that is kept from one
// write to the next, so that building a record allocates nothing.
struct Built {
  std::string bytes;           // the records' characters
  std::vector<uint32_t> ends;  // where each record ends in bytes
  bool prompt = false;         // the last record ends without a line end
  size_t size() const { return ends.size(); }
  std::string_view record(size_t i) const {
    const size_t from = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes).substr(from, ends[i] - from);
  }
  std::vector<std::string> records() const {
    std::vector<std::string> r;
    for (size_t i = 0; i < size(); ++i) r.emplace_back(record(i));
    return r;
  }
};

// A layout's items as a write runs them, made once from the items: literal text and skipped
// columns between fields joined into one piece of fixed text each (its blanks written out where
// later text follows them), runs of like fields as one step, and the most characters a record
// of the layout can hold.
struct Prepared {
  struct Step {
    enum Kind : uint8_t { Fixed, Int, Chr, Log, Break, NoEnd } kind;
    int width = 0;     // a field's width, at least 0
    int low = 0, high = 0;  // the integers that fit an integer field's width
    size_t count = 0;  // fields in the run; record ends for a break
    // Fixed text: `before` skipped columns, then text[at, at + len) when `hasText`, then
    // `after` skipped columns (blank only where characters follow them).
    size_t before = 0, at = 0, len = 0, after = 0;
    bool hasText = false;
  };
  std::vector<Step> steps;
  std::string text;  // the fixed text of all steps, and 16 spare blanks
  size_t bound = 0;  // the most characters the records of one write can hold

  // When every field puts characters whatever its value (no integer or character field of
  // width 0), each field has its own columns: the write's records as they are when all values
  // are there, fixed text and skips in place and blank fields, and where each run of like
  // fields goes in them, with what the write is when the values run out at its first field.
  struct Run {
    Step::Kind kind;
    int width = 0;          // the columns of each field (a logical field's at least 1)
    int low = 0, high = 0;  // the integers that fit an integer field
    size_t count = 0, at = 0;
    size_t cut = 0;      // where the last record ends when the values run out at the first field
    size_t ends = 0;     // the records ended before the run
    bool prompt = false; // whether the write is a prompt when the values run out here
  };
  bool columns = false;
  // A layout of fixed columns without fields writes the same records whatever the values: they
  // are made once, here.
  bool constant = false;
  Built fixed;
  std::string record;          // all the records, one after another
  std::vector<uint32_t> ends;  // where each ends in `record`
  bool prompt = false;
  std::vector<Run> runs;
  size_t fields = 0;      // the fields of all runs
  size_t firstField = 0;  // the first field's column (the record's length when it has none)
  bool fieldOpensRecord = false;  // some field begins in the first column of its record
};

// A record layout: the items, and the prepared form, made the first time the layout is built
// and kept with it (a layout that is changed is prepared again).
class Layout {
 public:
  Layout() = default;
  Layout(std::initializer_list<Item> items) : items_(items) {}  // NOLINT: layouts read as item lists
  using const_iterator = std::vector<Item>::const_iterator;
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Item& operator[](size_t i) const { return items_[i]; }
  void push_back(const Item& it) {
    items_.push_back(it);
    prepared_.steps.clear();
    ready_ = false;
  }
  const Prepared& prepared() const {
    if (!ready_) prepare();
    return prepared_;
  }

 private:
  std::vector<Item> items_;
  void prepare() const;
  mutable Prepared prepared_;  // a cache: made from items_ on first use
  mutable bool ready_ = false;
};

// One value: a 16-bit integer, an array of words (one character field each), or a string. A
// value refers to the words or text it was made from, which live through the write. Kept small
// (16 bytes): a write's values are made afresh for every write; a record's word arrays and
// texts are short.
class Val {
 public:
  enum Kind : uint8_t { Num, Wds, Str };
  Val(int v) : kind_(Num), num_(wrap16(v)) {}  // NOLINT: values read like the layout's arguments
  Val(CWords w) : kind_(Wds), len_(static_cast<uint32_t>(w.size())), at_(w.data()) {}  // NOLINT
  Val(std::string_view s) : kind_(Str), len_(static_cast<uint32_t>(s.size())), at_(s.data()) {}  // NOLINT
  Val(const char* s) : Val(std::string_view(s)) {}  // NOLINT
  Kind kind() const { return kind_; }
  Word num() const { return num_; }  // 0 for a word array or a string
  CWords words() const { return kind_ == Wds ? CWords(static_cast<const Word*>(at_), len_) : CWords(); }
  std::string_view str() const {
    return kind_ == Str ? std::string_view(static_cast<const char*>(at_), len_) : std::string_view();
  }

 private:
  Kind kind_;
  Word num_ = 0;
  uint32_t len_ = 0;
  const void* at_ = nullptr;
};

// Builds the records of one formatted write into out (its old content replaced).
void build(const Layout& layout, std::span<const Val> values, Built& out);
inline Built build(const Layout& layout, std::span<const Val> values) {
  Built b;
  build(layout, values, b);
  return b;
}

// The words that a write's values give the fields of a layout of fixed columns, one a field in
// order, into row (room for kRowWords): false when a value is a string, when the values end
// before the fields, or when the layout has more fields than that.
constexpr size_t kRowWords = 64;
bool rowOfWords(const Prepared& p, std::span<const Val> values, Word* row);
// The records of a layout of fixed columns, one after another, from column `from` of them on,
// put at dst with each field's word from row in its columns; no field lies before `from`.
void putColumns(const Prepared& p, const Word* row, size_t from, char* dst);

// The fields of a layout of fixed columns put in its records laid out apart: column c of record
// r goes to dst + shift[r] + c.
void putFieldsAt(const Prepared& p, const Word* row, const std::ptrdiff_t* shift, char* dst);

}  // namespace cat::layout
