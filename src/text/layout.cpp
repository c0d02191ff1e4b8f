// A layout prepared once (its fixed text joined, its runs of like fields, its fixed columns),
// and the general way of building its records: a field's characters put one after another,
// skipped columns blank only where characters follow them. What each field writes is in
// layout_fields.h; the records of fixed columns are built in layout_columns.cpp.
#include "text/layout.h"

#include <algorithm>
#include <cstring>

#include "text/layout_fields.h"

namespace cat::layout {

void fields::otherNumberAt(char* at, Word v, size_t width, int low, int high) {
  if (v < low || v > high) {
    std::memset(at, '*', width);
    return;
  }
  putDigits(at + width, v);
}

using fields::kSlack;

namespace {

Prepared::Step::Kind stepKind(Item::Kind k) {
  switch (k) {
    case Item::Int: return Prepared::Step::Int;
    case Item::Chr: return Prepared::Step::Chr;
    case Item::Log: return Prepared::Step::Log;
    case Item::Break: return Prepared::Step::Break;
    default: return Prepared::Step::NoEnd;
  }
}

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
    const Step::Kind kind = stepKind(it.kind);
    if (isField(it.kind)) p.bound += fields::columnsOf(kind, w) * r;
    // Like fields of one width in a row, and breaks in a row, are one step.
    if (kind != Step::NoEnd && !p.steps.empty() && p.steps.back().kind == kind && p.steps.back().width == w) {
      p.steps.back().count += r;
      continue;
    }
    Step s{kind};
    s.width = w;
    s.count = r;
    if (kind == Step::Int) fields::intLimits(w, s.low, s.high);
    p.steps.push_back(s);
  }
  p.text.append(kSlack, ' ');  // so that a short text is copied as one 16-byte piece
}

// The fixed columns of a layout whose every field puts as many characters as its width,
// whatever the value: false (and nothing made) for any other layout.
bool prepareColumns(const std::vector<Item>& items, Prepared& p) {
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
        Prepared::Run run{stepKind(it.kind)};
        const size_t columns = fields::columnsOf(run.kind, w);
        if (columns == 0) return false;  // a field that writes nothing at width 0
        run.width = static_cast<int>(columns);
        if (run.kind == Prepared::Step::Int) fields::intLimits(w, run.low, run.high);
        run.count = r;
        run.cut = p.record.size();
        run.ends = p.ends.size();
        run.prompt = p.prompt;
        p.record.append(pending, ' ');
        pending = 0;
        run.at = p.record.size();
        if (run.at == (p.ends.empty() ? 0 : p.ends.back())) p.fieldOpensRecord = true;
        p.record.append(columns * r, ' ');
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
  // The next n blank columns, for fields to put their characters in. Skipped columns before
  // them are written first when the fields take any column, or always (`always`): a character
  // field over a string does so even at width 0.
  char* columns(size_t n, bool always = false) {
    if (n == 0 && !always) return p_;
    flush();
    char* const at = p_;
    fill(n);
    return at;
  }
  void end() {
    b_.ends.push_back(static_cast<uint32_t>(p_ - base_));
    pending_ = 0;
  }
  void finish() { b_.bytes.resize(static_cast<size_t>(p_ - base_)); }

 private:
  void fill(size_t n) {
    if (n <= kSlack) {
      std::memcpy(p_, fields::kBlanks, kSlack);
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

// A run of fields of one kind; false when the values ran out before its end.
bool putStep(const Prepared::Step& s, Cursor& q, Writer& out) {
  const fields::Slots r{s.kind, fields::columnsOf(s.kind, s.width), s.low, s.high};
  for (size_t n = s.count; n > 0;) {
    if (q.i >= q.n) return false;
    const Val& v = q.v[q.i];
    switch (v.kind()) {
      case Val::Num: {
        const Word x = v.num();
        fields::wordsAt(out.columns(r.width), &x, 1, r);
        break;
      }
      case Val::Str: fields::stringAt(out.columns(r.width, s.kind == Prepared::Step::Chr), v.str(), r); break;
      case Val::Wds: {
        // All that the word array still holds, at once.
        const CWords words = v.words();
        const size_t k = std::min(n, words.size() - q.w);
        if (k > 0) fields::wordsAt(out.columns(k * r.width), words.data() + q.w, k, r);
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

}  // namespace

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
    } else if (!putStep(s, q, out)) {
      break;
    }
  }
  out.end();
  out.finish();
}

}  // namespace cat::layout
