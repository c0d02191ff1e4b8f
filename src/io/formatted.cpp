// Formatted transfers: records read from and written to the console, a device or a text file
// (lines ending in CR LF), and the free-form write.
#include "io/iosys.h"

#include <algorithm>

#include "io/host_status.h"
#include "text/line_read.h"
#include "text/status.h"

namespace cat {

namespace {
// Once this much console output is pending (65536), consoleWritten syncs the files and flushes; a
// smaller amount is left pending.
constexpr size_t kConsolePiece = 64 * 1024;
}  // namespace

// Reads byte by byte up to a line feed or the end of the file. A last line without a line end
// still counts as a record; only a read that gets no byte at all gives kEof, and it sets the flag
// that makes later reads give kAfterEof.
Word IoSystem::readTextLine(Channel& c, std::string& data) {
  if (c.stream.eof) return st::kAfterEof;
  data.clear();
  Word status = 0;
  bool any = false;
  for (;;) {
    const int b = readByte(c, status);
    if (b == -2) return status;
    if (b == -1) break;
    any = true;
    if (b == '\n') break;
    // Bytes past the limit are read but dropped, so that the next read starts at the next line and
    // not in the rest of this one.
    if (data.size() < kLineLimit) data.push_back(static_cast<char>(b));
  }
  if (!any) {
    c.stream.eof = true;
    return st::kEof;
  }
  // The cut is at the first CR or LF, wherever it stands: "AB\rCD\n" gives "AB", and "\r\n" an
  // empty record.
  const auto end = data.find_first_of("\r\n");
  if (end != std::string::npos) data.resize(end);
  return st::kOk;
}

Word IoSystem::readFormatted(Word ch, const layout::Layout& layout, const std::vector<Word*>& dests) {
  // One line per record of the layout (a layout without record breaks is read as it is).
  std::vector<layout::Layout> split;
  const bool breaks = std::any_of(layout.begin(), layout.end(), [](const layout::Item& it) { return it.kind == layout::Item::Break; });
  if (breaks) {
    split.emplace_back();
    for (const layout::Item& it : layout) {
      if (it.kind == layout::Item::Break) {
        // A break repeated n times opens n parts, so a field, a break of 2 and a field make three
        // parts; the empty middle one reads a line and uses nothing of it.
        for (int r = 0; r < std::max(1, it.repeat); ++r) split.emplace_back();
      } else {
        split.back().push_back(it);
      }
    }
  }
  const std::span<const layout::Layout> parts = breaks ? std::span<const layout::Layout>(split) : std::span<const layout::Layout>(&layout, 1);
  Channel* c = nullptr;
  if (Word s = lineSource(ch, c); s != 0) return s;
  size_t used = 0;
  for (const layout::Layout& part : parts) {
    std::string& data = lineBuf_;
    const Word s = nextLine(c, data);
    if (s != 0) return s;
    size_t fields = 0;
    for (const layout::Item& it : part)
      if (layout::isField(it.kind))
        fields += static_cast<size_t>(std::max(1, it.repeat));
    // The subtraction can't wrap: the loop ends as soon as used reaches the number of
    // destinations.
    const size_t take = std::min(fields, dests.size() - used);
    Word f = 0;
    if (used == 0 && take == dests.size()) {
      f = layout::fill(part, data, dests);
    } else {
      const std::vector<Word*> sub(dests.begin() + static_cast<std::ptrdiff_t>(used),
                                   dests.begin() + static_cast<std::ptrdiff_t>(used + take));
      f = layout::fill(part, data, sub);
    }
    used += take;
    if (f != 0) return f;
    // Parts after the last filled destination read no line, so those lines stay for the next read.
    if (used >= dests.size()) break;
  }
  return st::kOk;
}

// Finds where lines come from, for nextLine to read. With kOk, a null c means the console; with
// another status c is not to be used.
Word IoSystem::lineSource(Word ch, Channel*& c) {
  c = nullptr;
  if (isConsoleChannel(ch)) return st::kOk;
  if (Word s = implicitConnect(ch, true, true); s != 0) return s;
  c = &channels_.at(ch);
  if (c->access == Access::Direct) return st::kSeqOnDirect;
  if (!c->formatted) return st::kFormMismatch;
  if (c->dev == Device::Nul) return st::kEof;
  if (c->dev != Device::None) c = nullptr;  // a console device reads standard input
  return st::kOk;
}

Word IoSystem::nextLine(Channel* c, std::string& data) {
  if (c) return readTextLine(*c, data);
  lookup_.valid = false;  // what the folder holds may change while the program waits
  return con_.readLine(data, beforeWait_);
}

// Gives each character a word of its own, with a blank as its second byte. "AB" into four words
// sets got to 2 and the last two words to blanks; characters beyond the destination are dropped
// with the line.
Word IoSystem::readChars(Word ch, Words dest, size_t& got) {
  got = 0;
  Channel* c = nullptr;
  if (Word s = lineSource(ch, c); s != 0) return s;
  std::string& data = lineBuf_;
  if (Word s = nextLine(c, data); s != 0) return s;
  got = std::min(dest.size(), data.size());
  for (size_t j = 0; j < got; ++j) dest[j] = makeWord(static_cast<uint8_t>(data[j]), ' ');
  for (size_t j = got; j < dest.size(); ++j) dest[j] = makeWord(' ', ' ');
  return st::kOk;
}

// Writes at the stream's position and cuts the file off after the new bytes, so a write in the
// middle discards everything that followed.
Word IoSystem::writeText(Channel& c, const std::string& bytes) {
  Stream& s = c.stream;
  HostErr err = HostErr::None;
  c.dirty = true;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!c.file->write(s.pos, data, bytes.size(), err)) return hostStatus(HostOp::Write, err);
  s.pos += bytes.size();
  // Bytes buffered before the write no longer match the file at the new position.
  s.buf.clear();
  if (!c.file->truncate(s.pos, err)) return hostStatus(HostOp::Truncate, err);
  return st::kOk;
}

Word IoSystem::writeRecords(Word ch, const layout::Built& built) {
  Channel* c = nullptr;
  if (!isConsoleChannel(ch)) {
    if (Word s = implicitConnect(ch, true, false); s != 0) return s;
    c = &channels_.at(ch);
    if (c->access == Access::Direct) return st::kSeqOnDirect;
    if (!c->formatted) return st::kFormMismatch;
  }
  if (c == nullptr || c->dev == Device::Con) {
    con_.writeRecords(built);
    consoleWritten();
    return st::kOk;
  }
  if (c->dev == Device::Nul) return st::kOk;
  std::string bytes;
  for (size_t i = 0; i < built.size(); ++i) {
    bytes += built.record(i);
    // A prompt leaves its last record open: records "A" and "B" become "A\r\nB", without a prompt
    // "A\r\nB\r\n".
    if (!(built.prompt && i + 1 == built.size())) bytes += "\r\n";
  }
  if (c->dev == Device::Err) {
    con_.io().writeErr(bytes);
    return st::kOk;
  }
  return writeText(*c, bytes);
}

void IoSystem::consoleWritten() {
  // Console output goes out in pieces; what it reports as done has reached the disk first.
  if (con_.pendingOut() >= kConsolePiece) syncAndFlush();
}

// Tries the cheapest way first: fixed records, then a row of columns straight to the console, then
// records built in built_. When rowOfWords or writeColumns refuses, the general way below takes
// over.
Word IoSystem::writeFormatted(Word ch, const layout::Layout& layout, std::span<const layout::Val> values) {
  const layout::Prepared& p = layout.prepared();
  if (isConsoleChannel(ch) && p.constant) {  // the same records whatever the values, made once
    con_.writeRecords(p.fixed);
    consoleWritten();
    return st::kOk;
  }
  // A record of fixed columns whose values give each field a word goes to the console as it is
  // built.
  if (isConsoleChannel(ch) && p.columns) {
    Word row[layout::kRowWords];
    if (layout::rowOfWords(p, values, row) && con_.writeColumns(p, row)) {
      consoleWritten();
      return st::kOk;
    }
  }
  if (p.constant) return writeRecords(ch, p.fixed);
  layout::build(layout, values, built_);
  return writeRecords(ch, built_);
}

Word IoSystem::writeRow(Word ch, const layout::Layout& layout, CWords fields) {
  const layout::Prepared& p = layout.prepared();
  // writeColumns gets a bare pointer, so the count has to be checked here.
  if (isConsoleChannel(ch) && p.columns && fields.size() >= p.fields && con_.writeColumns(p, fields.data())) {
    consoleWritten();
    return st::kOk;
  }
  std::vector<layout::Val> values(fields.begin(), fields.end());
  return writeFormatted(ch, layout, values);
}

// Packs the texts one after another into records of at most 80 characters, each starting with a
// blank. A first text of 100 characters fills one record with 79 of them and leaves 21 for the
// next. No texts at all still write one record, a single blank.
void IoSystem::writeFree(Word ch, const std::vector<std::string>& texts) {
  layout::Built built;
  std::string rec = " ";
  auto end = [&built, &rec]() {
    built.bytes += rec;
    // Each entry is the offset in bytes where its record ends, so the text has to be appended
    // first.
    built.ends.push_back(static_cast<uint32_t>(built.bytes.size()));
  };
  for (const std::string& t : texts) {
    std::string rest = t;
    for (;;) {
      const size_t free = 80 - rec.size();
      // Strictly less, so that an unfinished record stays under 80 characters and free is at least
      // 1 on each pass; with 0 the loop would make no progress.
      if (rest.size() < free) {
        rec += rest;
        break;
      }
      rec += rest.substr(0, free);
      end();
      rec.assign(1, ' ');
      rest = rest.substr(free);
    }
  }
  end();
  must(writeRecords(ch, built), Op::Write, ch);
}

}  // namespace cat
