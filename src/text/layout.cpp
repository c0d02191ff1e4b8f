// Building formatted records and filling destinations from a line.
#include "text/layout.h"

#include <deque>

namespace cat::fmt {

namespace {

// One value for one field.
struct Atom {
  bool isString = false;
  Word w = 0;
  std::string s;
};

std::deque<Atom> atomsOf(const std::vector<Val>& values) {
  std::deque<Atom> q;
  for (const Val& v : values) {
    switch (v.kind) {
      case Val::Num: q.push_back(Atom{false, v.num, {}}); break;
      case Val::Wds:
        for (Word w : v.words) q.push_back(Atom{false, w, {}});
        break;
      case Val::Str: q.push_back(Atom{true, 0, v.str}); break;
    }
  }
  return q;
}

class Record {
 public:
  void text(std::string_view s) {
    if (col_ > out_.size()) out_.append(col_ - out_.size(), ' ');
    out_.replace(col_, std::min(s.size(), out_.size() - col_), s);
    col_ += s.size();
  }
  void skip(int n) { col_ += static_cast<size_t>(n > 0 ? n : 0); }
  std::string take() {
    std::string r = std::move(out_);
    out_.clear();
    col_ = 0;
    return r;
  }

 private:
  std::string out_;
  size_t col_ = 0;
};

std::string intField(Word v, int w) {
  std::string s = std::to_string(static_cast<int>(v));
  const size_t width = static_cast<size_t>(w > 0 ? w : 0);
  if (s.size() > width) return std::string(width, '*');
  return std::string(width - s.size(), ' ') + s;
}

std::string chrField(const Atom& a, int w) {
  const size_t width = static_cast<size_t>(w > 0 ? w : 0);
  if (a.isString) {
    if (width >= a.s.size()) return std::string(width - a.s.size(), ' ') + a.s;
    return a.s.substr(0, width);
  }
  const char lo = static_cast<char>(lowByte(a.w));
  const char hi = static_cast<char>(highByte(a.w));
  if (width == 0) return "";
  if (width == 1) return std::string(1, lo);
  return std::string(width - 2, ' ') + lo + hi;
}

bool isField(Item::Kind k) { return k == Item::Int || k == Item::Chr || k == Item::Log; }

}  // namespace

Built build(const Layout& layout, const std::vector<Val>& values) {
  Built b;
  std::deque<Atom> q = atomsOf(values);
  Record rec;
  bool stopped = false;
  for (const Item& it : layout) {
    if (stopped) break;
    for (int r = 0; r < std::max(1, it.repeat) && !stopped; ++r) {
      if (isField(it.kind) && q.empty()) {
        stopped = true;
        break;
      }
      switch (it.kind) {
        case Item::Lit: rec.text(it.text); break;
        case Item::Skip: rec.skip(it.width); break;
        case Item::Int: {
          const Atom a = q.front();
          q.pop_front();
          rec.text(a.isString ? std::string(static_cast<size_t>(std::max(it.width, 0)), '*') : intField(a.w, it.width));
          break;
        }
        case Item::Chr:
        case Item::Log: {
          const Atom a = q.front();
          q.pop_front();
          if (it.kind == Item::Chr) {
            rec.text(chrField(a, it.width));
          } else {
            const size_t w = static_cast<size_t>(std::max(it.width, 1));
            rec.text(std::string(w - 1, ' ') + (a.w != 0 ? "T" : "F"));
          }
          break;
        }
        case Item::Break: b.records.push_back(rec.take()); break;
        case Item::NoEnd: b.prompt = true; break;
      }
    }
  }
  b.records.push_back(rec.take());
  return b;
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
