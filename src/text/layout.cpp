// Building formatted records and filling destinations from a line.
#include "text/layout.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/status.h"

namespace cat::fmt {

namespace {

// Room past a write's bound, so that a run of up to 16 blanks is one store.
constexpr size_t kSlack = 16;
constexpr char kBlanks[kSlack + 1] = "                ";
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of v (and its sign), right-aligned so that they end just before `end`.
inline void putDigits(char* end, Word v) {
  char* d = end;
  unsigned x = v < 0 ? static_cast<unsigned>(-static_cast<int>(v)) : static_cast<unsigned>(v);
  while (x >= 100) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * (x % 100), 2);
    x /= 100;
  }
  if (x >= 10) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * x, 2);
  } else {
    *--d = static_cast<char>('0' + x);
  }
  if (v < 0) *--d = '-';
}

void intLimits(int w, int& low, int& high);

void prepareInto(const std::vector<Item>& items, Prepared& p) {
  using Step = Prepared::Step;
  p.steps.clear();
  p.text.clear();
  p.bound = 0;
  bool joining = false;  // the last step is fixed text that the next literal or skip joins
  for (const Item& it : items) {
    const size_t r = static_cast<size_t>(std::max(1, it.repeat));
    const int w = std::max(0, it.width);
    const size_t wd = static_cast<size_t>(w);
    if (it.kind == Item::Lit || it.kind == Item::Skip) {
      if (!joining) {
        Step s{Step::Fixed};
        s.at = p.text.size();
        p.steps.push_back(s);
        joining = true;
      }
      Step& s = p.steps.back();
      if (it.kind == Item::Skip) {
        s.after += wd * r;
        p.bound += wd * r;
        continue;
      }
      for (size_t k = 0; k < r; ++k) {
        if (!s.hasText) {
          s.before = s.after;
          s.hasText = true;
        } else {
          p.text.append(s.after, ' ');
        }
        s.after = 0;
        p.text += it.text;
      }
      s.len = p.text.size() - s.at;
      p.bound += it.text.size() * r;
      continue;
    }
    joining = false;
    Step::Kind kind = Step::NoEnd;
    switch (it.kind) {
      case Item::Int: kind = Step::Int; break;
      case Item::Chr: kind = Step::Chr; break;
      case Item::Log: kind = Step::Log; break;
      case Item::Break: kind = Step::Break; break;
      default: break;
    }
    if (kind == Step::Int || kind == Step::Chr) p.bound += wd * r;
    if (kind == Step::Log) p.bound += std::max<size_t>(wd, 1) * r;
    // Like fields of one width in a row, and breaks in a row, are one step.
    if (kind != Step::NoEnd && !p.steps.empty() && p.steps.back().kind == kind && p.steps.back().width == w) {
      p.steps.back().count += r;
      continue;
    }
    Step s{kind};
    s.width = w;
    s.count = r;
    if (kind == Step::Int) intLimits(w, s.low, s.high);
    p.steps.push_back(s);
  }
  p.text.append(kSlack, ' ');  // so that a short text is copied as one 16-byte piece
}

// 16-bit values: anything fits 6 columns; fewer hold one digit less for a minus.
void intLimits(int w, int& low, int& high) {
  static constexpr int kHigh[] = {-1, 9, 99, 999, 9999, 32767};
  static constexpr int kLow[] = {1, 0, -9, -99, -999, -9999};
  low = w >= 6 ? -32768 : kLow[w];
  high = w >= 6 ? 32767 : kHigh[w];
}

// The fixed columns of a layout whose every field puts as many characters as its width,
// whatever the value: false (and nothing made) for any other layout.
bool prepareColumns(const std::vector<Item>& items, Prepared& p) {
  using Step = Prepared::Step;
  p.record.clear();
  p.ends.clear();
  p.runs.clear();
  p.fields = 0;
  p.firstField = 0;
  p.fieldOpensRecord = false;
  p.prompt = false;
  size_t pending = 0;  // skipped columns not yet followed by characters
  for (const Item& it : items) {
    const size_t r = static_cast<size_t>(std::max(1, it.repeat));
    const int w = std::max(0, it.width);
    switch (it.kind) {
      case Item::Lit:
        for (size_t k = 0; k < r; ++k) {
          p.record.append(pending, ' ');
          pending = 0;
          p.record += it.text;
        }
        break;
      case Item::Skip: pending += static_cast<size_t>(w) * r; break;
      case Item::Break:
        for (size_t k = 0; k < r; ++k) p.ends.push_back(static_cast<uint32_t>(p.record.size()));
        pending = 0;
        break;
      case Item::NoEnd: p.prompt = true; break;
      default: {
        if (w == 0 && it.kind != Item::Log) return false;
        Prepared::Run run{it.kind == Item::Int ? Step::Int : it.kind == Item::Chr ? Step::Chr : Step::Log};
        run.width = std::max(w, 1);
        if (run.kind == Step::Int) intLimits(w, run.low, run.high);
        run.count = r;
        run.cut = p.record.size();
        run.ends = p.ends.size();
        run.prompt = p.prompt;
        p.record.append(pending, ' ');
        pending = 0;
        run.at = p.record.size();
        if (run.at == (p.ends.empty() ? 0 : p.ends.back())) p.fieldOpensRecord = true;
        p.record.append(static_cast<size_t>(run.width) * r, ' ');
        p.runs.push_back(run);
        p.fields += r;
        break;
      }
    }
  }
  p.ends.push_back(static_cast<uint32_t>(p.record.size()));
  p.firstField = p.runs.empty() ? p.record.size() : p.runs.front().at;
  return true;
}

// Where the values stand: the next value, and the next word of it when it is a word array (a
// word array that is used up is passed over at once, so that w is 0 at any other value).
struct Cursor {
  const Val* v;
  size_t n, i = 0, w = 0;
};

// The records of one write, built in the write's buffer, which is made as long as the layout
// can fill (every field at its full width, and some room to spare) before the first character
// is put, and cut to what was put at the end. Skipped columns become blanks only where
// characters follow them.
class Writer {
 public:
  Writer(Built& b, size_t bound) : b_(b) {
    b_.bytes.resize(bound + kSlack);
    base_ = b_.bytes.data();
    p_ = base_;
  }
  void fixed(const Prepared::Step& s, const char* text) {
    if (!s.hasText) {
      pending_ += s.after;
      return;
    }
    pending_ += s.before;
    flush();
    if (s.len <= kSlack) {
      std::memcpy(p_, text + s.at, kSlack);  // the text is followed by as many spare blanks
    } else {
      std::memcpy(p_, text + s.at, s.len);
    }
    p_ += s.len;
    pending_ = s.after;
  }
  // An integer right-aligned in the field's columns, or asterisks when it does not fit.
  void number(Word v, const Prepared::Step& s) {
    if (v < s.low || v > s.high) {
      stars(s.width);
      return;
    }
    flush();
    fill(static_cast<size_t>(s.width));
    putDigits(p_, v);
  }
  void stars(int w) {
    if (w <= 0) return;
    flush();
    std::memset(p_, '*', static_cast<size_t>(w));
    p_ += w;
  }
  // Character fields over words, a field for each word: the low byte, then the high byte
  // from width 2, right-aligned in wider fields.
  void words(const Word* w, size_t k, int width) {
    if (width <= 0) return;
    flush();
    if (width == 1) {
      for (size_t j = 0; j < k; ++j) *p_++ = static_cast<char>(lowByte(w[j]));
      return;
    }
    if (width == 2) {
      for (size_t j = 0; j < k; ++j) {
        p_[0] = static_cast<char>(lowByte(w[j]));
        p_[1] = static_cast<char>(highByte(w[j]));
        p_ += 2;
      }
      return;
    }
    for (size_t j = 0; j < k; ++j) {
      fill(static_cast<size_t>(width - 2));
      p_[0] = static_cast<char>(lowByte(w[j]));
      p_[1] = static_cast<char>(highByte(w[j]));
      p_ += 2;
    }
  }
  // A character field over a string: right-aligned in the field, or cut to its width.
  void string(std::string_view s, int width) {
    const size_t wd = static_cast<size_t>(width);
    flush();
    if (wd >= s.size()) fill(wd - s.size());
    const size_t n = std::min(wd, s.size());
    std::memcpy(p_, s.data(), n);
    p_ += n;
  }
  void logical(bool t, int width) {
    flush();
    fill(static_cast<size_t>(std::max(width, 1) - 1));
    *p_++ = t ? 'T' : 'F';
  }
  void end() {
    b_.ends.push_back(static_cast<uint32_t>(p_ - base_));
    pending_ = 0;
  }
  void finish() { b_.bytes.resize(static_cast<size_t>(p_ - base_)); }

 private:
  void fill(size_t n) {
    if (n <= kSlack) {
      std::memcpy(p_, kBlanks, kSlack);
    } else {
      std::memset(p_, ' ', n);
    }
    p_ += n;
  }
  void flush() {
    if (pending_ == 0) return;
    fill(pending_);
    pending_ = 0;
  }
  Built& b_;
  char* base_ = nullptr;
  char* p_ = nullptr;
  size_t pending_ = 0;
};

// One field of a kind over a word (a word array's word, or a number).
template <Prepared::Step::Kind K>
void wordField(Writer& out, const Prepared::Step& s, const Word* w, size_t k) {
  if constexpr (K == Prepared::Step::Int) {
    for (size_t j = 0; j < k; ++j) out.number(w[j], s);
  } else if constexpr (K == Prepared::Step::Chr) {
    out.words(w, k, s.width);
  } else {
    for (size_t j = 0; j < k; ++j) out.logical(w[j] != 0, s.width);
  }
}

// A run of fields of one kind; false when the values ran out before its end.
template <Prepared::Step::Kind K>
bool fields(const Prepared::Step& s, Cursor& q, Writer& out) {
  for (size_t n = s.count; n > 0;) {
    if (q.i >= q.n) return false;
    const Val& v = q.v[q.i];
    switch (v.kind()) {
      case Val::Num: {
        const Word x = v.num();
        wordField<K>(out, s, &x, 1);
        break;
      }
      case Val::Str:
        if constexpr (K == Prepared::Step::Int) {
          out.stars(s.width);
        } else if constexpr (K == Prepared::Step::Chr) {
          out.string(v.str(), s.width);
        } else {
          out.logical(false, s.width);  // a string reads as false
        }
        break;
      case Val::Wds: {
        // All that the word array still holds, at once.
        const CWords words = v.words();
        const size_t k = std::min(n, words.size() - q.w);
        if (k > 0) wordField<K>(out, s, words.data() + q.w, k);
        q.w += k;
        n -= k;
        if (q.w < words.size()) continue;
        q.w = 0;
        ++q.i;
        continue;
      }
    }
    ++q.i;
    --n;
  }
  return true;
}

// A run of fields as it is being filled, held apart from the run itself: the characters
// stored (which could be any object as far as the compiler knows) then leave it in registers.
struct Slots {
  Prepared::Step::Kind kind;
  size_t width;
  int low, high;
};

// The numbers 0 to 999 right-aligned in 3 columns, one after another: most fields hold one.
constexpr std::array<char, 3000> kThree = [] {
  std::array<char, 3000> t{};
  for (int v = 0; v < 1000; ++v) {
    t[static_cast<size_t>(3 * v)] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
    t[static_cast<size_t>(3 * v + 1)] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
    t[static_cast<size_t>(3 * v + 2)] = static_cast<char>('0' + v % 10);
  }
  return t;
}();

// An integer right-aligned in the blank columns [at, at + width), or asterisks when it does
// not fit.
inline void numberAt(char* at, Word v, const Slots& r) {
  if (v >= 0 && v < 1000 && r.width >= 3) {
    std::memcpy(at + r.width - 3, kThree.data() + 3 * v, 3);
    return;
  }
  if (v < r.low || v > r.high) {
    std::memset(at, '*', r.width);
    return;
  }
  putDigits(at + r.width, v);
}

// Fields over words (or a number) in their blank columns.
inline void wordsAt(char* at, const Word* w, size_t k, const Slots& r) {
  const size_t wd = r.width;
  switch (r.kind) {
    case Prepared::Step::Int:
      for (size_t j = 0; j < k; ++j) numberAt(at + j * wd, w[j], r);
      break;
    case Prepared::Step::Chr:
      if (wd == 1) {
        for (size_t j = 0; j < k; ++j) at[j] = static_cast<char>(lowByte(w[j]));
      } else {
        for (size_t j = 0; j < k; ++j) {
          at[j * wd + wd - 2] = static_cast<char>(lowByte(w[j]));
          at[j * wd + wd - 1] = static_cast<char>(highByte(w[j]));
        }
      }
      break;
    default:
      for (size_t j = 0; j < k; ++j) at[j * wd + wd - 1] = w[j] != 0 ? 'T' : 'F';
      break;
  }
}

// A field over a string in its blank columns.
inline void stringAt(char* at, std::string_view s, const Slots& r) {
  const size_t wd = r.width;
  switch (r.kind) {
    case Prepared::Step::Int: std::memset(at, '*', wd); break;
    case Prepared::Step::Chr: {
      const size_t n = std::min(wd, s.size());
      std::memcpy(at + (wd - n), s.data(), n);
      break;
    }
    default: at[wd - 1] = 'F'; break;  // a string reads as false
  }
}

// Each field's word in its blank columns, each run at the place where (run) gives.
template <class Where>
void putRuns(const Prepared& p, const Word* row, Where where) {
  for (const Prepared::Run& run : p.runs) {
    const Slots r{run.kind, static_cast<size_t>(run.width), run.low, run.high};
    char* const at = where(run);
    if (r.kind == Prepared::Step::Int) {
      for (size_t j = 0; j < run.count; ++j) numberAt(at + j * r.width, row[j], r);
    } else {
      wordsAt(at, row, run.count, r);
    }
    row += run.count;
  }
}

// Each field's word in its blank columns, the columns of `from` at dst.
void putFields(const Prepared& p, const Word* row, size_t from, char* dst) {
  putRuns(p, row, [dst, from](const Prepared::Run& run) { return dst + (run.at - from); });
}

// The records of a layout with fixed columns: all of them as prepared, each field's value put
// in its columns; cut where the values run out.
void buildColumns(const Prepared& p, std::span<const Val> values, Built& b) {
  b.bytes.assign(p.record);
  b.ends.assign(p.ends.begin(), p.ends.end());
  b.prompt = p.prompt;
  char* const base = b.bytes.data();
  // Most writes give each field a word: those are put straight in their columns.
  Word row[kRowWords];
  if (rowOfWords(p, values, row)) return putFields(p, row, 0, base);
  const Val* const v = values.data();
  const size_t nv = values.size();
  size_t i = 0, w = 0;  // the next value, and the next word of it when it is a word array
  for (const Prepared::Run& run : p.runs) {
    const Slots r{run.kind, static_cast<size_t>(run.width), run.low, run.high};
    const size_t count = run.count;
    char* at = base + run.at;
    size_t j = 0;
    // Integer fields over single numbers, the common case, without the general dispatch.
    if (r.kind == Prepared::Step::Int && w == 0)
      for (; j < count && i < nv && v[i].kind() == Val::Num; ++j, ++i, at += r.width) numberAt(at, v[i].num(), r);
    while (j < count) {
      if (i >= nv) {
        const size_t cut = j == 0 ? run.cut : static_cast<size_t>(at - base);
        b.bytes.resize(cut);
        b.ends.resize(run.ends);
        b.ends.push_back(static_cast<uint32_t>(cut));
        b.prompt = run.prompt;
        return;
      }
      const Val& x = v[i];
      const Val::Kind kind = x.kind();
      if (kind == Val::Num) {
        const Word n = x.num();
        wordsAt(at, &n, 1, r);
        at += r.width;
        ++j;
        ++i;
      } else if (kind == Val::Wds) {
        const CWords words = x.words();
        const size_t k = std::min(count - j, words.size() - w);
        wordsAt(at, words.data() + w, k, r);
        at += k * r.width;
        j += k;
        w += k;
        if (w == words.size()) {
          w = 0;
          ++i;
        }
      } else {
        stringAt(at, x.str(), r);
        at += r.width;
        ++j;
        ++i;
      }
    }
  }
}

}  // namespace

bool rowOfWords(const Prepared& p, std::span<const Val> values, Word* row) {
  const size_t fields = p.fields;
  if (fields > kRowWords) return false;
  size_t n = 0;
  for (const Val& x : values) {
    if (n == fields) break;
    if (x.kind() == Val::Num) {
      row[n++] = x.num();
    } else if (x.kind() == Val::Wds) {
      const CWords w = x.words();
      const size_t k = std::min(w.size(), fields - n);
      std::copy_n(w.data(), k, row + n);
      n += k;
    } else {
      return false;
    }
  }
  return n == fields;
}

void putFieldsAt(const Prepared& p, const Word* row, const std::ptrdiff_t* shift, char* dst) {
  putRuns(p, row, [dst, shift](const Prepared::Run& run) {
    return dst + (shift[run.ends] + static_cast<std::ptrdiff_t>(run.at));
  });
}

void putColumns(const Prepared& p, const Word* row, size_t from, char* dst) {
  std::memcpy(dst, p.record.data() + from, p.record.size() - from);
  putFields(p, row, from, dst);
}

void Layout::prepare() const {
  prepared_.columns = prepareColumns(items_, prepared_);
  prepareInto(items_, prepared_);
  prepared_.constant = prepared_.columns && prepared_.runs.empty();
  if (prepared_.constant) buildColumns(prepared_, {}, prepared_.fixed);
  ready_ = true;
}

void build(const Layout& layout, std::span<const Val> values, Built& b) {
  const Prepared& p = layout.prepared();
  if (p.columns) return buildColumns(p, values, b);
  b.ends.clear();
  b.prompt = false;
  Cursor q{values.data(), values.size()};
  Writer out(b, p.bound);
  const char* text = p.text.data();
  for (const Prepared::Step& s : p.steps) {
    if (s.kind == Prepared::Step::Fixed) {
      out.fixed(s, text);
    } else if (s.kind == Prepared::Step::Break) {
      for (size_t r = 0; r < s.count; ++r) out.end();
    } else if (s.kind == Prepared::Step::NoEnd) {
      b.prompt = true;
    } else if (s.kind == Prepared::Step::Int) {
      if (!fields<Prepared::Step::Int>(s, q, out)) break;
    } else if (s.kind == Prepared::Step::Chr) {
      if (!fields<Prepared::Step::Chr>(s, q, out)) break;
    } else if (!fields<Prepared::Step::Log>(s, q, out)) {
      break;
    }
  }
  out.end();
  out.finish();
}

namespace {

bool isField(Item::Kind k) { return k == Item::Int || k == Item::Chr || k == Item::Log; }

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
    if (ch == ',') break;
    if (ch == ' ' || ch == '\t') continue;
    if ((ch == '+' || ch == '-') && !sign && !digits) {
      sign = true;
      neg = ch == '-';
      continue;
    }
    if (ch < '0' || ch > '9') return st::kIntChar;
    digits = true;
    value = value * 10 + (ch - '0');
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
  dest = makeWord(static_cast<uint8_t>(v), highByte(dest));
  return 0;
}

void readChr(Input& c, int w, Word& dest) {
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
  Input c(data);
  size_t d = 0;
  for (const Item& it : layout) {
    if (it.kind == Item::Chr && it.width <= 1) {  // one character a field, as a typed line is read
      const size_t r = static_cast<size_t>(std::max(1, it.repeat));
      const size_t k = std::min(r, dests.size() - d);
      const std::string_view got = c.take(k);
      for (size_t j = 0; j < got.size(); ++j) *dests[d + j] = makeWord(static_cast<uint8_t>(got[j]), ' ');
      for (size_t j = got.size(); j < k; ++j) *dests[d + j] = makeWord(' ', ' ');
      d += k;
      if (k < r) return 0;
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
