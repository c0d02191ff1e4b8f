// Building formatted records and filling destinations from a line.
#include "text/layout.h"

#include <algorithm>

namespace cat::fmt {

namespace {

// The values as one run of field values: numbers, the words of word arrays, strings.
class Values {
 public:
  explicit Values(std::span<const Val> v) : v_(v) {}
  bool more() {
    while (i_ < v_.size() && v_[i_].kind == Val::Wds && w_ >= v_[i_].words.size()) {
      ++i_;
      w_ = 0;
    }
    return i_ < v_.size();
  }
  // The words of a word array still to come at this place (none when the next value is no
  // word array), for a run of character fields.
  CWords wordsHere() {
    if (!more() || v_[i_].kind != Val::Wds) return {};
    return v_[i_].words.subspan(w_);
  }
  void skipWords(size_t n) { w_ += n; }
  // The next value; a string's text in str.
  bool next(Word& w, std::string_view& str) {
    const Val& v = v_[i_];
    if (v.kind == Val::Wds) {
      w = v.words[w_++];
      return false;
    }
    ++i_;
    w = v.num;
    str = v.str;
    return v.kind == Val::Str;
  }

 private:
  std::span<const Val> v_;
  size_t i_ = 0, w_ = 0;
};

// One record, built at the end of the write's buffer: the column runs from the record's start.
class Record {
 public:
  explicit Record(std::string& out) : out_(out), start_(out.size()) {}
  void text(std::string_view s) {
    const size_t len = out_.size() - start_;
    if (col_ == len) {
      out_.append(s);  // the usual case: text after text
    } else {
      if (col_ > len) out_.append(col_ - len, ' ');
      // Over what the record holds from the column on, and on past its end.
      const size_t over = std::min(s.size(), out_.size() - start_ - col_);
      std::copy_n(s.data(), over, out_.begin() + static_cast<std::ptrdiff_t>(start_ + col_));
      out_.append(s.substr(over));
    }
    col_ += s.size();
  }
  // One character: the usual case of a character field.
  void put(char c) {
    if (start_ + col_ == out_.size()) {
      out_.push_back(c);
      ++col_;
    } else {
      text(std::string_view(&c, 1));
    }
  }
  void blanks(size_t n) {
    static const std::string_view kBlanks = "                                                                ";
    while (n > 0) {
      const size_t k = std::min(n, kBlanks.size());
      text(kBlanks.substr(0, k));
      n -= k;
    }
  }
  void skip(int n) { col_ += static_cast<size_t>(n > 0 ? n : 0); }
  // Character fields of width 1 or 2 taking the words in turn, appended at once.
  bool words(CWords w, int width) {
    if (start_ + col_ != out_.size()) return false;
    const size_t at = out_.size();
    out_.resize(at + w.size() * static_cast<size_t>(width));
    char* p = out_.data() + at;
    for (Word x : w) {
      *p++ = static_cast<char>(lowByte(x));
      if (width == 2) *p++ = static_cast<char>(highByte(x));
    }
    col_ = out_.size() - start_;
    return true;
  }
  // Ends the record; the next one starts at the end of the buffer.
  void end(std::vector<uint32_t>& ends) {
    ends.push_back(static_cast<uint32_t>(out_.size()));
    start_ = out_.size();
    col_ = 0;
  }

 private:
  std::string& out_;
  size_t start_;
  size_t col_ = 0;
};

void intField(Record& rec, Word v, int w) {
  char buf[8];
  int n = 0;
  int x = v < 0 ? -static_cast<int>(v) : v;
  do {
    buf[7 - n++] = static_cast<char>('0' + x % 10);
    x /= 10;
  } while (x > 0);
  if (v < 0) buf[7 - n++] = '-';
  const size_t width = static_cast<size_t>(w > 0 ? w : 0);
  if (static_cast<size_t>(n) > width) {
    for (size_t i = 0; i < width; ++i) rec.text("*");
    return;
  }
  for (size_t i = static_cast<size_t>(n); i < width; ++i) rec.put(' ');
  rec.text(std::string_view(buf + 8 - n, static_cast<size_t>(n)));
}

void chrField(Record& rec, bool isString, Word w, std::string_view s, int width) {
  const size_t wd = static_cast<size_t>(width > 0 ? width : 0);
  if (isString) {
    if (wd >= s.size()) {
      rec.blanks(wd - s.size());
      rec.text(s);
    } else {
      rec.text(s.substr(0, wd));
    }
    return;
  }
  if (wd == 0) return;
  if (wd > 2) rec.blanks(wd - 2);
  rec.put(static_cast<char>(lowByte(w)));
  if (wd >= 2) rec.put(static_cast<char>(highByte(w)));
}

bool isField(Item::Kind k) { return k == Item::Int || k == Item::Chr || k == Item::Log; }

}  // namespace

void build(const Layout& layout, std::span<const Val> values, Built& b) {
  b.bytes.clear();
  b.ends.clear();
  b.prompt = false;
  Values q(values);
  Record rec(b.bytes);
  bool stopped = false;
  for (const Item& it : layout) {
    if (stopped) break;
    int r = 0;
    if (it.kind == Item::Chr && (it.width == 1 || it.width == 2)) {
      // A run of character fields over a word array: all that the array still holds at once.
      const CWords w = q.wordsHere();
      const size_t n = std::min(w.size(), static_cast<size_t>(std::max(1, it.repeat)));
      if (n > 0 && rec.words(w.first(n), it.width)) {
        q.skipWords(n);
        r = static_cast<int>(n);
      }
    }
    for (; r < std::max(1, it.repeat) && !stopped; ++r) {
      if (isField(it.kind) && !q.more()) {
        stopped = true;
        break;
      }
      switch (it.kind) {
        case Item::Lit: rec.text(it.text); break;
        case Item::Skip: rec.skip(it.width); break;
        case Item::Int: {
          Word w = 0;
          std::string_view s;
          if (q.next(w, s)) {
            for (int i = 0; i < std::max(it.width, 0); ++i) rec.text("*");
          } else {
            intField(rec, w, it.width);
          }
          break;
        }
        case Item::Chr: {
          Word w = 0;
          std::string_view s;
          const bool isString = q.next(w, s);
          chrField(rec, isString, w, s, it.width);
          break;
        }
        case Item::Log: {
          Word w = 0;
          std::string_view s;
          q.next(w, s);
          rec.blanks(static_cast<size_t>(std::max(it.width, 1)) - 1);
          rec.text(w != 0 ? "T" : "F");
          break;
        }
        case Item::Break: rec.end(b.ends); break;
        case Item::NoEnd: b.prompt = true; break;
      }
    }
  }
  rec.end(b.ends);
}

namespace {

class Cursor {
 public:
  explicit Cursor(std::string_view d) : d_(d) {}
  bool done() const { return i_ >= d_.size(); }
  int peek() const { return done() ? -1 : static_cast<uint8_t>(d_[i_]); }
  int next() { return done() ? -1 : static_cast<uint8_t>(d_[i_++]); }

 private:
  std::string_view d_;
  size_t i_ = 0;
};

Word readInt(Cursor& c, int w, Word& dest) {
  int32_t value = 0;
  bool neg = false, sign = false, digits = false;
  for (int n = 0; n < w && !c.done(); ++n) {
    const int ch = c.next();
    if (ch == ',') break;
    if (ch == ' ' || ch == '\t') continue;
    if ((ch == '+' || ch == '-') && !sign && !digits) {
      sign = true;
      neg = ch == '-';
      continue;
    }
    if (ch < '0' || ch > '9') return 6101;
    digits = true;
    value = value * 10 + (ch - '0');
    if (value > 32768) return 6100;
  }
  if (neg) value = -value;
  if (value > 32767) return 6100;
  dest = static_cast<Word>(value);
  return 0;
}

Word readLog(Cursor& c, int w, Word& dest) {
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
    return 6507;
  }
  dest = makeWord(static_cast<uint8_t>(v), highByte(dest));
  return 0;
}

void readChr(Cursor& c, int w, Word& dest) {
  auto take = [&c]() -> uint8_t { return c.done() ? uint8_t{' '} : static_cast<uint8_t>(c.next()); };
  if (w <= 1) {
    const uint8_t lo = take();
    dest = makeWord(lo, ' ');
  } else {
    for (int n = 0; n < w - 2; ++n) take();
    const uint8_t lo = take();
    const uint8_t hi = take();
    dest = makeWord(lo, hi);
  }
}

}  // namespace

Word fill(const Layout& layout, std::string_view data, const std::vector<Word*>& dests) {
  Cursor c(data);
  size_t d = 0;
  for (const Item& it : layout) {
    if (it.kind == Item::Chr && it.width <= 1) {  // one character a field, as a typed line is read
      for (int r = 0; r < std::max(1, it.repeat); ++r) {
        if (d >= dests.size()) return 0;
        *dests[d++] = makeWord(c.done() ? uint8_t{' '} : static_cast<uint8_t>(c.next()), ' ');
      }
      continue;
    }
    for (int r = 0; r < std::max(1, it.repeat); ++r) {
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

}  // namespace cat::fmt
