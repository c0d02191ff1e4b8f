// The records of a layout of fixed columns (every field as wide as its width whatever its
// value): made once as blank records, each write putting its fields' characters in their
// columns, by the rules of layout_fields.h. Console::writeColumns builds straight into the
// console's bytes with rowOfWords and putColumns.
#include <algorithm>
#include <cstring>

#include "text/layout.h"
#include "text/layout_fields.h"

namespace cat::layout {

using fields::Slots;

namespace {

// Each field's word in its blank columns, each run at the place where (run) gives.
template <class Where>
void putRuns(const Prepared& p, const Word* row, Where where) {
  for (const Prepared::Run& run : p.runs) {
    const Slots r{run.kind, static_cast<size_t>(run.width), run.low, run.high};
    char* const at = where(run);
    if (r.kind == Prepared::Step::Int) {
      for (size_t j = 0; j < run.count; ++j) fields::numberAt(at + j * r.width, row[j], r);
    } else {
      fields::wordsAt(at, row, run.count, r);
    }
    row += run.count;
  }
}

// Each field's word in its blank columns, the columns of `from` at dst.
void putFields(const Prepared& p, const Word* row, size_t from, char* dst) {
  putRuns(p, row, [dst, from](const Prepared::Run& run) { return dst + (run.at - from); });
}

}  // namespace

// All the records as prepared, each field's value put in its columns; cut where the values run
// out.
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
      for (; j < count && i < nv && v[i].kind() == Val::Num; ++j, ++i, at += r.width)
        fields::numberAt(at, v[i].num(), r);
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
        fields::wordsAt(at, &n, 1, r);
        at += r.width;
        ++j;
        ++i;
      } else if (kind == Val::Wds) {
        const CWords words = x.words();
        const size_t k = std::min(count - j, words.size() - w);
        fields::wordsAt(at, words.data() + w, k, r);
        at += k * r.width;
        j += k;
        w += k;
        if (w == words.size()) {
          w = 0;
          ++i;
        }
      } else {
        fields::stringAt(at, x.str(), r);
        at += r.width;
        ++j;
        ++i;
      }
    }
  }
}

bool rowOfWords(const Prepared& p, std::span<const Val> values, Word* row) {
  const size_t want = p.fields;
  if (want > kRowWords) return false;
  size_t n = 0;
  for (const Val& x : values) {
    if (n == want) break;
    if (x.kind() == Val::Num) {
      row[n++] = x.num();
    } else if (x.kind() == Val::Wds) {
      const CWords w = x.words();
      const size_t k = std::min(w.size(), want - n);
      std::copy_n(w.data(), k, row + n);
      n += k;
    } else {
      return false;
    }
  }
  return n == want;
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

}  // namespace cat::layout
