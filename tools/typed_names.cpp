// Names as the menu reaches them.
#include "typed_names.h"

#include <algorithm>
#include <functional>
#include <mutex>

#include "common.h"
#include "files/opnfil.h"
#include "hosts/mem_host.h"
#include "input/input.h"
#include "input/names.h"
#include "open_names.h"
#include "platform/dosname.h"
#include "text/status.h"
#include "text_out.h"

namespace cat::names {

// The console that the typist's routines read from: the text put in, then the end of input, read
// as a stream of its bytes would be (a line up to and including LF, at most `keep` bytes of it
// kept); what the routines write goes nowhere. No stream and no copy of the text a line.
class TypedLine final : public ConsoleIo {
 public:
  void put(std::string_view text) {
    text_ = text;
    at_ = 0;
    lf_ = true;
  }
  // No input left (the text put in is not looked at again).
  void end() {
    put({});
    lf_ = false;
  }
  LineRead readLine(std::string& line, size_t keep, const std::function<void()>& beforeWait) override {
    line.clear();
    bool any = false;
    while (at_ < text_.size() || lf_) {
      char c = '\n';
      if (at_ < text_.size()) {
        c = text_[at_++];
      } else {
        lf_ = false;
      }
      any = true;
      if (line.size() < keep) {
        line.push_back(c);
        if (line.size() == keep && c != '\n' && beforeWait) beforeWait();  // the part held is full
      }
      if (c == '\n') return LineRead::Line;
    }
    return any ? LineRead::Line : LineRead::End;
  }
  void writeOut(std::string_view) override {}
  size_t pendingOut() const override { return 0; }
  void writeErr(const std::string&) override {}
  void flush() override {}
  bool inIsTerminal() const override { return false; }
  bool outIsTerminal() const override { return false; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  bool lf_ = false;  // the LF after the text is still to come
};

// The program's input routines on a console of their own, in memory: a line is put in, READIN
// reads it as typed input (its prompt written to nowhere), and GTWORD takes its first word.
struct Typist::Machine {
  Machine() : host(console), con(console), io(host, con), env{io, 6, 5, 0} {}
  TypedLine console;
  MemHost host;
  Console con;
  IoSystem io;
  InputEnv env;
};

Typist::Typist() : m_(std::make_unique<Machine>()) {
  // The routines' record layouts are prepared the first time they are written, and some are
  // shared by every run of them: the first typist of the program prepares them all (a word, and
  // one too long, which reads a second line), so that typists on other threads (scan's readers)
  // only read them.
  static std::once_flag prepared;
  std::call_once(prepared, [this]() {
    wordOf("A");
    wordOf(std::string(static_cast<size_t>(kWordMax) + 1, 'A'));
  });
}
Typist::~Typist() = default;

std::array<Word, 16> Typist::wordOf(std::string_view text) {
  Machine& m = *m_;
  m.console.put(text);
  std::array<Word, 80> line{};
  std::array<Word, 16> word{};
  Word pos = 0, last = 0;
  READIN(m.env, line, 80, pos, last);
  if (m.env.lastStatus != st::kEof) GTWORD(m.env, line, word, pos);
  m.console.end();
  return word;
}

std::string textOf(const std::array<Word, 16>& word) { return cat::textOf(word); }

EntryReach entryReach(Typist& typist, const uint8_t* name) {
  EntryReach r;
  std::array<Word, 16> key{};
  for (int i = 0; i < ENTRY_NAME_WORDS; ++i) key[static_cast<size_t>(i)] = makeWord(name[2 * i], name[2 * i + 1]);
  bool changed = false;
  for (int i = 0; i < ENTRY_NAME_WORDS / 2; ++i) changed = changed || key[static_cast<size_t>(i)] < 0;
  UNPKCH(key, ENTRY_NAME_BYTES);  // as FNDMAP unpacks each entry it compares
  std::copy_n(key.begin(), r.key.size(), r.key.begin());
  size_t end = 0;  // the first NUL among the first 8 characters, or 8
  while (end < r.key.size() && r.key[end] != 0) ++end;
  bool stray = false;
  for (size_t i = end; i < r.key.size(); ++i) stray = stray || r.key[i] != 0;
  std::copy_n(name, ENTRY_NAME_BYTES, r.cleared.begin());
  for (size_t i = end; i < r.key.size(); ++i) r.cleared[i] = 0;
  // The characters before the first NUL, typed: the word must give FNDMAP's key.
  std::string text;
  bool typeable = true;
  for (size_t i = 0; i < end; ++i) {
    const Word c = r.key[i];
    if (c < 1 || c > 255) typeable = false;
    text.push_back(static_cast<char>(lowByte(c)));
  }
  const auto word = typeable && end > 0 ? typist.wordOf(text) : std::array<Word, 16>{};
  bool match = typeable && end > 0;
  for (size_t i = 0; i < end && match; ++i) match = word[i] == r.key[i];
  for (size_t i = end; i < r.key.size() && match; ++i) match = word[i] == 0;
  if (changed) {
    r.reachable = false;
    r.why = "a byte of 128 or more stands in the second place of a pair of its first 8 characters, and the "
            "unpacking that FIND and DELETE compare with changes such a pair";
  } else if (!match) {
    r.reachable = false;
    const std::string w = textOf(word);
    r.why = w.empty() ? "typed, its characters give no word" : "typed, its characters become the word '" + txt::shown(w) + "'";
  } else if (stray) {
    r.reachable = false;
    r.stray = true;
    r.why = "a byte that is not NUL follows the first NUL among its first 8 characters";
  }
  return r;
}

std::array<std::string, 2> Typist::storedMapFiles(const uint8_t* name) {
  std::array<Word, ENTRY_NAME_WORDS> packed{};
  for (int i = 0; i < ENTRY_NAME_WORDS; ++i) packed[static_cast<size_t>(i)] = makeWord(name[2 * i], name[2 * i + 1]);
  return mapFiles(0, packed, nullptr);
}

std::array<std::string, 2> Typist::typedMapFiles(const std::array<Word, 16>& word, std::array<std::array<Word, 15>, 2>* made) {
  return mapFiles(-1, word, made);
}

std::array<std::string, 2> Typist::mapFiles(Word selector, CWords name, std::array<std::array<Word, 15>, 2>* made) {
  static const NamesList none;
  std::array<std::string, 2> out;
  std::array<Word, 25> src{};
  copyWords(src, name, static_cast<int32_t>(std::min<size_t>(name.size(), 25)));
  for (size_t k = 0; k < 2; ++k) {
    std::array<Word, 15> fileName{};
    Word status = 0;
    GTNAM(m_->io, 6, none, selector, k == 0 ? Word{0} : Word{5}, src, fileName, status);
    if (made != nullptr) (*made)[k] = fileName;
    const std::string n = MKFNAM(fileName);
    size_t len = n.size();  // without the blanks after it
    while (len > 0 && n[len - 1] == ' ') --len;
    if (static_cast<uint8_t>(n[0]) >= '0') out[k].assign(n, 0, len);
  }
  return out;
}

FileReach fileReach(Typist& typist, NameLookup& lookup, const std::string& f, const std::string& hostPath, bool exists) {
  FileReach r;
  auto same = [&](const std::string& p) { return exists ? p == hostPath : sameIgnoringCase(p, hostPath); };
  // The name without .HD first, when it ends so, then the name as it is.
  const bool hd = f.size() > 3 && sameIgnoringCase(std::string_view(f).substr(f.size() - 3), ".HD");
  const std::array<std::string_view, 2> tries{std::string_view(f).substr(0, hd ? f.size() - 3 : f.size()), std::string_view(f)};
  std::string other;  // the file that the name as it is opens instead
  for (size_t t = hd ? 0 : 1; t < tries.size(); ++t) {
    const std::string_view c = tries[t];
    const auto w = typist.wordOf(c);
    if (w[0] == 0) continue;
    std::array<std::array<Word, 15>, 2> made{};
    const auto files = typist.typedMapFiles(w, &made);
    for (size_t k = 0; k < files.size(); ++k) {  // ADD's lookup: the first of the two that opens
      const std::string& n = files[k];
      if (n.empty()) continue;
      bool file = false;
      const std::string p = lookup.path(n, file);
      if (file) r.found[k] = p;
      if (same(p) && (file || !exists)) {
        r.word = textOf(w);
        r.typed = w;
        r.files = files;
        r.made = made;
        return r;
      }
      r.found = {};
      if (file) {
        if (t + 1 == tries.size()) other = p;
        break;
      }
    }
  }
  const auto w = typist.wordOf(f);
  const std::string typed = textOf(w);
  const std::string made = w[0] == 0 ? std::string() : typist.typedMapFiles(w)[0];
  r.opened = made;
  if (w[0] == 0) {
    r.why = f.size() > static_cast<size_t>(kWordMax)
                ? "longer than the " + std::to_string(kWordMax) + " characters of a typed name"
                : "typed, it gives no word";
  } else if (typed != asciiUpper(f)) {
    r.why = "typed, it becomes the word '" + txt::shown(typed) + "'";
  } else if (made.empty()) {
    r.why = "catmnt refuses a file name that begins with '" + txt::shown(f.substr(0, 1)) + "'";
  } else if (made != typed) {
    r.why = suite::changeReason(typed, made);
  } else if (f.find('\\') != std::string::npos) {
    r.why = "a backslash separates folders in catmnt's names";
  } else if (!other.empty()) {
    r.why = "that name opens " + txt::shown(tool::baseName(other));
  } else {
    r.why = "catmnt's lookup of that name does not lead to it";
  }
  return r;
}

std::string openedFor(const FileReach& r) {
  return r.why + "; " + (r.opened.empty() ? std::string("catmnt opens no file for its name") : "for its name catmnt opens '" + txt::shown(r.opened) + "'");
}

}  // namespace cat::names
