// The characters of one line read into the destinations of a record layout: integer,
// logical and character fields by their widths, skipped columns passed over.
#include "text/line_read.h"

#include <algorithm>
#include <string>

#include "text/status.h"

namespace cat::layout {

namespace {

// Walks a layout's items over one line with a single forward cursor, so each field starts where
// the one before it stopped. Running out of characters is no failure: integers and logicals use
// what they got, character fields are filled with blanks. Words are stored as their fields are
// read, so when a field fails, the earlier ones are already changed and its own is not.
class Input {
 public:
  explicit Input(std::string_view d) : d_(d) {}
  bool done() const { return i_ >= d_.size(); }
  int peek() const { return done() ? -1 : static_cast<uint8_t>(d_[i_]); }
  int next() { return done() ? -1 : static_cast<uint8_t>(d_[i_++]); }
  // Up to n characters at once (fewer at the end of the data).
  std::string_view take(size_t n) {
    const std::string_view t = d_.substr(i_, n);
    i_ += t.size();
    return t;
  }

 private:
  std::string_view d_;
  size_t i_ = 0;
};

Word readInt(Input& c, int w, Word& dest) {
  int32_t value = 0;
  bool neg = false, sign = false, digits = false;
  for (int n = 0; n < w && !c.done(); ++n) {
    const int ch = c.next();
    // A comma ends the field early and is consumed: with width 5, "12,34" gives 12 and the next
    // field starts at the 3.
    if (ch == ',') break;
    // Blanks count towards the width but not the value, even between digits: "1 2" reads as 12,
    // and an all-blank field as 0.
    if (ch == ' ' || ch == '\t') continue;
    if ((ch == '+' || ch == '-') && !sign && !digits) {
      sign = true;
      neg = ch == '-';
      continue;
    }
    if (ch < '0' || ch > '9') return st::kIntChar;
    digits = true;
    value = value * 10 + (ch - '0');
    // Lets 32768 through, since a minus may make it -32768; checking at each digit also keeps the
    // int32_t from overflowing.
    if (value > 32768) return st::kIntOverflow;
  }
  if (neg) value = -value;
  if (value > 32767) return st::kIntOverflow;
  dest = static_cast<Word>(value);
  return 0;
}

Word readLog(Input& c, int w, Word& dest) {
  std::string chars;
  for (int n = 0; n < w && !c.done(); ++n) {
    const int ch = c.next();
    if (ch == ' ') continue;
    chars.push_back(static_cast<char>(ch));
  }
  size_t k = 0;
  if (k < chars.size() && chars[k] == '.') ++k;
  int v;
  if (k >= chars.size()) {
    v = 0;  // a blank field reads as false
  } else if (chars[k] == 'T' || chars[k] == 't') {
    v = 1;
  } else if (chars[k] == 'F' || chars[k] == 'f') {
    v = 0;
  } else {
    return st::kLogical;
  }
  // Only the low byte is replaced; the destination's high byte stays.
  dest = makeWord(static_cast<uint8_t>(v), highByte(dest));
  return 0;
}

void readChr(Input& c, int w, Word& dest) {
  auto take = [&c]() -> uint8_t { return c.done() ? uint8_t{' '} : static_cast<uint8_t>(c.next()); };
  if (w <= 1) {
    const uint8_t lo = take();
    dest = makeWord(lo, ' ');
  } else {
    // Only the last two columns are kept: width 4 over "ABCD" stores C low and D high.
    for (int n = 0; n < w - 2; ++n) take();
    const uint8_t lo = take();
    const uint8_t hi = take();
    dest = makeWord(lo, hi);
  }
}

}  // namespace

Word fill(const Layout& layout, std::string_view data, const std::vector<Word*>& dests) {
  Input c(data);
  size_t d = 0;
  for (const Item& it : layout) {
    if (it.kind == Item::Chr && it.width <= 1) {  // one character a field, as a typed line is read
      const size_t r = static_cast<size_t>(std::max(1, it.repeat));
      // d never passes dests.size(), so the subtraction cannot wrap.
      const size_t k = std::min(r, dests.size() - d);
      const std::string_view got = c.take(k);
      for (size_t j = 0; j < got.size(); ++j) *dests[d + j] = makeWord(static_cast<uint8_t>(got[j]), ' ');
      for (size_t j = got.size(); j < k; ++j) *dests[d + j] = makeWord(' ', ' ');
      d += k;
      if (k < r) return 0;
      continue;
    }
    for (int r = 0; r < std::max(1, it.repeat); ++r) {
      // Running out of destinations ends the read as a success, before dests[d] is touched.
      if (isField(it.kind) && d >= dests.size()) return 0;
      switch (it.kind) {
        case Item::Skip:
          for (int n = 0; n < it.width; ++n) c.next();
          break;
        case Item::Int: {
          const Word st = readInt(c, it.width, *dests[d++]);
          if (st != 0) return st;
          break;
        }
        case Item::Log: {
          const Word st = readLog(c, it.width, *dests[d++]);
          if (st != 0) return st;
          break;
        }
        case Item::Chr: readChr(c, it.width, *dests[d++]); break;
        default: break;  // literal text, breaks and marks take nothing from one line
      }
    }
  }
  return 0;
}

}  // namespace cat::layout
