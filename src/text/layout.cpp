// Building formatted records and filling destinations from a line.
#include "text/layout.h"

#include <algorithm>
#include <cstring>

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

// The records of one write, built in the write's buffer, which is made as long as the layout
// can fill (every field at its full width) before the first character is put, and cut to what
// was put at the end. Skipped columns become blanks only where characters follow them.
class Record {
 public:
  Record(std::string& out, size_t bound) : out_(out) {
    out_.resize(bound);
    base_ = out_.data();
    p_ = base_;
  }
  void text(std::string_view s) {
    pending();
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void put(char c) {
    pending();
    *p_++ = c;
  }
  void blanks(size_t n) {
    pending();
    fillBlanks(n);
  }
  // An integer right-aligned in w columns; false when it does not fit.
  bool number(Word v, int w) {
    char buf[8];
    char* d = buf + 8;
    int x = v < 0 ? -static_cast<int>(v) : v;
    do {
      *--d = static_cast<char>('0' + x % 10);
      x /= 10;
    } while (x > 0);
    if (v < 0) *--d = '-';
    const size_t n = static_cast<size_t>(buf + 8 - d);
    const size_t width = static_cast<size_t>(w > 0 ? w : 0);
    if (n > width) return false;
    pending();
    fillBlanks(width - n);
    for (size_t i = 0; i < n; ++i) *p_++ = d[i];
    return true;
  }
  void skip(int n) { skipped_ += static_cast<size_t>(n > 0 ? n : 0); }
  // Character fields of width 1 or 2 taking the words in turn.
  void words(CWords w, int width) {
    pending();
    for (Word x : w) {
      *p_++ = static_cast<char>(lowByte(x));
      if (width == 2) *p_++ = static_cast<char>(highByte(x));
    }
  }
  // Ends the record; the next one starts where it ends.
  void end(std::vector<uint32_t>& ends) {
    ends.push_back(static_cast<uint32_t>(p_ - base_));
    skipped_ = 0;
  }
  void finish() { out_.resize(static_cast<size_t>(p_ - base_)); }

 private:
  void fillBlanks(size_t n) {
    if (n > 16) {
      std::memset(p_, ' ', n);
      p_ += n;
    } else {
      while (n-- > 0) *p_++ = ' ';
    }
  }
  void pending() {
    if (skipped_ == 0) return;
    fillBlanks(skipped_);
    skipped_ = 0;
  }
  std::string& out_;
  char* base_ = nullptr;
  char* p_ = nullptr;
  size_t skipped_ = 0;
};

// The most characters a layout can put: each field at its width, each skip as blanks.
size_t boundOf(const Layout& layout) {
  size_t n = 0;
  for (const Item& it : layout) {
    const size_t r = static_cast<size_t>(std::max(1, it.repeat));
    const size_t w = static_cast<size_t>(std::max(0, it.width));
    switch (it.kind) {
      case Item::Lit: n += it.text.size() * r; break;
      case Item::Skip: case Item::Int: case Item::Chr: n += w * r; break;
      case Item::Log: n += std::max<size_t>(w, 1) * r; break;
      default: break;
    }
  }
  return n;
}

void stars(Record& rec, int w) {
  static const std::string_view kStars = "********************************";
  for (size_t n = static_cast<size_t>(std::max(w, 0)); n > 0;) {
    const size_t k = std::min(n, kStars.size());
    rec.text(kStars.substr(0, k));
    n -= k;
  }
}

void intField(Record& rec, Word v, int w) {
  if (!rec.number(v, w)) stars(rec, w);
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
  Record rec(b.bytes, boundOf(layout));
  bool stopped = false;
  for (const Item& it : layout) {
    if (stopped) break;
    int r = 0;
    if (it.kind == Item::Chr && (it.width == 1 || it.width == 2)) {
      // A run of character fields over a word array: all that the array still holds at once.
      const CWords w = q.wordsHere();
      const size_t n = std::min(w.size(), static_cast<size_t>(std::max(1, it.repeat)));
      if (n > 0) {
        rec.words(w.first(n), it.width);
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
            stars(rec, it.width);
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
  rec.finish();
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
