// The record files, their status numbers and the program's end.
#include "io/iosys.h"

#include <algorithm>
#include <array>
#include <utility>

#include "io/host_status.h"
#include "io/seqcoding.h"
#include "io/status.h"
#include "platform/dosname.h"

namespace cat {

namespace {


// Cuts blanks from the end and nothing else: tabs and leading blanks stay, and a name of blanks
// comes out empty, which the callers take as no name given.
std::string trimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Gives the middle of the error report's first line, with the opening parenthesis; fatal() puts
// the name and the closing one after it, as in ": OPEN(" + name + ")".
const char* opName(Op op) {
  switch (op) {
    case Op::Read: return ": READ(";
    case Op::Write: return ": WRITE(";
    case Op::Open: return ": OPEN(";
    case Op::Close: return ": CLOSE(";
    case Op::Rewind: return ": REWIND(";
    case Op::Inquire: return ": INQUIRE(";
  }
  return ": READ(";
}

// The device a name stands for: the part before its last full stop, ignoring case.
int deviceOf(const std::string& name) {
  const auto dot = name.rfind('.');
  const std::string stem = asciiUpper(dot == std::string::npos ? name : name.substr(0, dot));
  // An extension does not make a file of a device name: CON.TXT has the stem CON and gives 1. The
  // result 1 is the console, 2 standard error, 3 the null device and 0 an ordinary file, and
  // open() turns these into the channel's device.
  if (stem == "CON" || stem == "USER" || stem == "PRN" || stem == "LPT1" || stem == "COM1" || stem == "AUX" ||
      stem == "LINE")
    return 1;
  if (stem == "ERR") return 2;
  if (stem == "NUL") return 3;
  return 0;
}

// The bytes that readByte asks for at each refill.
constexpr size_t kBufSize = 1024;
// Once this many bytes of console output are pending, writeRecords syncs the files and flushes the
// console.
constexpr size_t kConsolePiece = 64 * 1024;
// The characters kept of one text line. readTextLine still consumes what follows them up to the
// line's end, so that the next read starts at the next line.
constexpr size_t kLineKeep = 4096;

}  // namespace

IoSystem::~IoSystem() = default;

// A channel that is not connected gives an empty name; must() passes the result to the error
// report.
std::string IoSystem::nameOf(Word ch) const {
  if (isConsoleChannel(ch)) return "CON";
  auto it = channels_.find(ch);
  return it == channels_.end() ? std::string() : it->second.name;
}

// Takes the next argument that is not blank, and each argument serves once, since nextArg_ moves
// on for good. When the arguments are used up it asks at the console until a line that is not
// blank comes; when the console gives no more lines it returns nothing, which open() reports as
// end of file.
std::optional<std::string> IoSystem::nameFromCommandLine(Word ch) {
  const auto& args = host_.args();
  while (nextArg_ < args.size()) {
    const std::string w = trimRight(args[nextArg_++]);
    if (!w.empty()) return w;
  }
  for (;;) {
    con_.raw("File name missing or blank - please enter file name\r\nUNIT " + std::to_string(ch) + "? ");
    std::string line;
    // The answer may be long in coming, so written files are synced before the wait.
    syncBeforeWait();
    if (!con_.rawLine(line, 80)) return std::nullopt;
    const auto end = line.find_first_of("\r\n");
    line = trimRight(line.substr(0, end));
    if (!line.empty()) return line;
  }
}

// The options are checked first, then the name is settled, then the other connections are
// searched, and after that the channel's old connection is closed. A refusal up to that point
// leaves the old connection as it was, while one after it leaves the channel unconnected.
Word IoSystem::open(Word ch, const OpenSpec& spec) {
  if (isConsoleChannel(ch)) return st::kOk;  // the console is never opened
  const bool direct = spec.access == Access::Direct;
  // Without a form given, sequential files are formatted and direct files are not.
  const bool formatted = spec.form == Form::Default ? !direct : spec.form == Form::Formatted;
  if (direct && (spec.recl < 1 || spec.recl > 65530)) return st::kRecLength;
  if (spec.status == OpenStatus::Scratch && spec.name) return st::kScratchName;

  std::string name;
  bool scratch = false;
  if (!spec.name) {
    if (spec.status != OpenStatus::Scratch) return st::kNotFound;
    scratch = true;
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (;;) {
      // The name is ZZ and six base-36 digits, lowest first: v = 37 gives 1, 1 and four zeros, so
      // ZZ110000. The count grows with each try, so a name that is taken is not simply tried again
      // under the same seed.
      uint32_t v = host_.uniqueSeed() * 7919u + scratchCount_++;
      name = "ZZ";
      for (int i = 0; i < 6; ++i) {
        name.push_back(kDigits[v % 36]);
        v /= 36;
      }
      if (!host_.isFile(host_.resolve(name))) break;
    }
  } else {
    name = trimRight(*spec.name);
    if (name.empty()) {
      auto n = nameFromCommandLine(ch);
      if (!n) return st::kEof;
      name = *n;
    }
  }

  const int dev = deviceOf(name);
  // Devices take formatted sequential transfers alone. The direct and unformatted routines rely on
  // this when they use c.file without a test, because a device channel has no file.
  if (dev != 0 && (direct || !formatted)) return st::kDeviceForm;
  // When exists() has just looked at this very name, its path and its answer are used again
  // instead of asking the host twice. They serve for one open: the mark is cleared next, as this
  // open may change what they say.
  const bool known = lookup_.valid && lookup_.name == name && dev == 0;
  lookup_.valid = false;
  const std::string path = dev != 0 ? asciiUpper(name) : known ? lookup_.path : host_.resolve(name);

  // A file belongs to one channel at a time. Opening it again on its own channel with the same
  // access, form and record length changes nothing, and the position stays where it was; with
  // other properties it is refused. Devices are left out, so several channels can share one.
  for (auto& [other, c] : channels_) {
    if (dev != 0 || !sameIgnoringCase(c.hostPath, path)) continue;
    if (other != ch) return st::kConnectedElsewhere;
    const bool same = c.access == spec.access && c.formatted == formatted && (!direct || c.recl == spec.recl);
    return same ? st::kOk : st::kReconnect;
  }
  // The channel moves to another file or device, so its old connection ends here; a scratch file
  // is deleted by that.
  if (connected(ch)) closeChannel(ch, Disposition::Default);

  Channel c;
  c.name = name;
  c.hostPath = path;
  c.access = spec.access;
  c.formatted = formatted;
  c.recl = direct ? spec.recl : 0;
  c.scratch = scratch;
  // The lead byte of an unformatted sequential file is checked at the first read and not here,
  // because a new file has none yet.
  c.leadCheck = !formatted && !direct;
  if (dev != 0) {
    c.dev = dev == 1 ? Dev::Con : dev == 2 ? Dev::Err : Dev::Nul;
    channels_.emplace(ch, std::move(c));
    return st::kOk;
  }

  // Old needs the file to be there, New and Scratch need it not to be, and Unknown creates it when
  // it is missing.
  const bool exists = known ? lookup_.file : host_.isFile(path);
  bool create = false, exclusive = false;
  switch (spec.status) {
    case OpenStatus::Old:
      if (!exists) return st::kNotFound;
      break;
    case OpenStatus::New:
    case OpenStatus::Scratch:
      if (exists) return st::kExists;
      create = exclusive = true;
      break;
    case OpenStatus::Unknown:
      create = !exists;
      break;
  }
  HostErr err = HostErr::None;
  // Read and write, then read only, then write only; read only first for a file that is only
  // read, where the three can end only as they end in the usual order.
  const bool readerFirst = readers_.count(ch) != 0 && !create;
  // Tries one more mode unless the file is open by now or the error is one that another mode would
  // not cure. The status returned below comes from the last attempt made.
  auto tryOpen = [&](OpenMode mode) {
    if (!c.file && err != HostErr::Exists && err != HostErr::TooMany) c.file = host_.open(path, mode, create, exclusive, err);
  };
  if (readerFirst) {
    c.file = host_.open(path, OpenMode::ReadOnly, create, exclusive, err);
    tryOpen(OpenMode::ReadWrite);
    tryOpen(OpenMode::WriteOnly);
  } else {
    c.file = host_.open(path, OpenMode::ReadWrite, create, exclusive, err);
    tryOpen(OpenMode::ReadOnly);
    tryOpen(OpenMode::WriteOnly);
  }
  if (!c.file) return hostStatus(HostOp::Open, err);
  channels_.emplace(ch, std::move(c));
  return st::kOk;
}

// Ends a connection; a channel that is not connected counts as closed. A request to keep a scratch
// file is refused before anything is changed, so the channel stays connected then.
Word IoSystem::closeChannel(Word ch, Disposition disp) {
  lookup_.valid = false;
  auto it = channels_.find(ch);
  if (it == channels_.end()) return st::kOk;
  Channel& c = it->second;
  if (disp == Disposition::Keep && c.scratch) return st::kKeepScratch;
  const bool del = disp == Disposition::Delete || (disp == Disposition::Default && c.scratch);
  // The erase below destroys the channel that c refers to, so what the removal needs is copied
  // first. The file has to be let go before the host is asked to remove it.
  const std::string path = c.hostPath;
  const bool isDev = c.dev != Dev::None;
  // A failed sync does not stop the close; its status is given back at the end, unless the removal
  // fails with one of its own.
  const Word synced = syncFile(c);
  channels_.erase(it);
  if (del && !isDev) {
    const HostErr e = host_.remove(path);
    if (const Word denied = hostStatus(HostOp::Remove, e); denied != st::kOk) return denied;
    // The removal is made durable at once (CMDLINE must not come back after a power loss and
    // run its typed-ahead line again); a folder that cannot be synced is no error of the close.
    if (e == HostErr::None) host_.syncFolder(path);
  }
  return synced;
}

Word IoSystem::close(Word ch, Disposition disp) { return isConsoleChannel(ch) ? st::kOk : closeChannel(ch, disp); }

// A name counts as existing when a channel is connected to it, when the host has such a file, or
// when it stands for a device. The host's own answer is kept in lookup_ for an open of the same
// name that follows.
bool IoSystem::exists(const std::string& name) {
  const std::string n = trimRight(name);
  if (n.empty()) return false;
  const std::string path = host_.resolve(n);
  lookup_ = {n, path, host_.isFile(path), true};
  for (const auto& [ch, c] : channels_)
    if (sameIgnoringCase(c.name, n) || (c.dev == Dev::None && sameIgnoringCase(c.hostPath, path))) return true;
  if (lookup_.file) return true;
  return deviceOf(n) != 0;
}

// Resets the place in memory without a call of the host. The read buffer and the record read ahead
// are dropped, the end-of-file mark is cleared so that reads work again, and the lead byte of an
// unformatted sequential file is due for its check once more.
Word IoSystem::rewind(Word ch) {
  if (isConsoleChannel(ch)) return st::kRewindCon;
  auto it = channels_.find(ch);
  if (it == channels_.end()) return st::kOk;
  Channel& c = it->second;
  if (c.dev == Dev::Con) return st::kRewindCon;
  c.aheadRec = 0;
  c.pos = 0;
  c.nextRec = 1;
  c.eof = false;
  c.buf.clear();
  c.leadCheck = !c.formatted && c.access == Access::Sequential;
  return st::kOk;
}

// A transfer on a channel that is not connected opens it with an empty name, which makes open()
// take the name from the command line or ask for it. Reading needs an existing file, writing may
// create one. An existing connection is accepted whatever its form, so each caller checks access
// and form afterwards.
Word IoSystem::implicitConnect(Word ch, bool formatted, bool forRead) {
  if (connected(ch)) return st::kOk;
  OpenSpec spec;
  spec.name = std::string();
  spec.form = formatted ? Form::Formatted : Form::Unformatted;
  spec.status = forRead ? OpenStatus::Old : OpenStatus::Unknown;
  return open(ch, spec);
}

// Writes one whole record, filling short data with zeros up to the record length. A held copy is
// kept in step with the file, and a record that it shows to be unchanged is not written.
Word IoSystem::writeDirect(Word ch, int32_t rec, std::span<const uint8_t> data) {
  if (Word s = implicitConnect(ch, false, false); s != 0) return s;
  Channel& c = channels_.at(ch);
  if (c.access != Access::Direct) return st::kRecOnSeq;
  if (rec <= 0) return st::kRecNumber;
  if (data.size() > static_cast<size_t>(c.recl)) return st::kWriteTooLong;
  // The record: the data as they are when they fill it, else the data and zeros after them.
  std::array<uint8_t, 512> small{};
  std::vector<uint8_t> large;
  std::span<const uint8_t> record = data;
  if (data.size() < static_cast<size_t>(c.recl)) {
    std::span<uint8_t> r;
    // Records of up to 512 bytes are filled out on the stack, longer ones in a vector; both
    // buffers outlive the span that the write uses.
    if (c.recl <= static_cast<int32_t>(small.size())) {
      r = std::span<uint8_t>(small.data(), static_cast<size_t>(c.recl));
    } else {
      large.assign(static_cast<size_t>(c.recl), 0);
      r = large;
    }
    std::copy(data.begin(), data.end(), r.begin());
    record = r;
  }
  HostErr err = HostErr::None;
  // Records count from 1: record 3 of 128 bytes starts at byte 256. The factors are widened first,
  // so the product is made in 64 bits.
  const uint64_t off = static_cast<uint64_t>(rec - 1) * static_cast<uint64_t>(c.recl);
  const uint64_t end = off + record.size();
  const bool inHeld = c.holding && end <= kHeldBytes;
  // An equal record leaves the dirty mark and the set of unsynced records as they are, so it
  // causes no sync of its own.
  if (inHeld && end <= c.image.size() &&
      std::equal(record.begin(), record.end(), c.image.begin() + static_cast<std::ptrdiff_t>(off))) {
    c.nextRec = rec + 1;  // the file holds these bytes already
    return st::kOk;
  }
  c.dirty = true;  // a failed write may still have changed the file
  // The record read ahead may be the one being overwritten.
  c.aheadRec = 0;
  if (!c.file->write(off, record.data(), record.size(), err)) {
    // With both marks cleared, the file is not held again until hold() is called anew.
    c.holding = c.holdWanted = false;  // what the file holds now is read from it again
    c.image.clear();
    return hostStatus(HostOp::Write, err);
  }
  if (inHeld) {
    // A record beyond the copy's end makes the copy grow, with zeros in any gap before it.
    if (c.image.size() < end) c.image.resize(end, 0);
    std::copy(record.begin(), record.end(), c.image.begin() + static_cast<std::ptrdiff_t>(off));
    c.changed.push_back(rec);
  }
  c.unsynced.insert(rec);
  c.nextRec = rec + 1;
  return st::kOk;
}

// Takes the record from the held copy, from the record read ahead, or from the file, in that
// order. End of file depends on the record's length and not on the destination's: a short
// destination may be filled completely and the status still be end of file.
Word IoSystem::readDirect(Word ch, int32_t rec, std::span<uint8_t> dest, size_t* haveOut) {
  if (haveOut != nullptr) *haveOut = 0;
  if (Word s = implicitConnect(ch, false, true); s != 0) return s;
  Channel& c = channels_.at(ch);
  if (c.access != Access::Direct) return st::kRecOnSeq;
  if (rec <= 0) return st::kRecNumber;
  if (dest.size() > static_cast<size_t>(c.recl)) return st::kListTooLong;
  const uint64_t off = static_cast<uint64_t>(rec - 1) * static_cast<uint64_t>(c.recl);
  // The reads since hold() are counted here. The one that passes the limit loads the copy and is
  // served from it at once.
  if (c.holdWanted && ++c.directReads > kReadsBeforeHolding) holdFile(c);
  if (c.holding && off + static_cast<uint64_t>(c.recl) <= kHeldBytes) {
    // From the held copy: what the record holds, up to the destinations' length.
    const size_t have = off < c.image.size() ? static_cast<size_t>(std::min<uint64_t>(c.recl, c.image.size() - off)) : 0;
    // With 128-byte records and a copy of 300 bytes, record 3 starts at 256 and has 44 bytes;
    // these are copied as far as they fit, and the status is end of file.
    std::copy_n(c.image.begin() + static_cast<std::ptrdiff_t>(off), std::min(have, dest.size()), dest.begin());
    if (haveOut != nullptr) *haveOut = have;
    c.nextRec = rec + 1;
    return have < static_cast<size_t>(c.recl) ? st::kEof : st::kOk;
  }
  // Records of up to 256 bytes are read two at a time into a buffer on the stack.
  std::array<uint8_t, 512> small{};
  std::vector<uint8_t> large;
  std::span<uint8_t> record;
  if (c.recl <= 256) {
    record = std::span<uint8_t>(small.data(), static_cast<size_t>(c.recl));
  } else {
    large.assign(static_cast<size_t>(c.recl), 0);
    record = large;
  }
  HostErr err = HostErr::None;
  int64_t got = 0;
  if (c.aheadRec == rec) {
    got = static_cast<int64_t>(c.ahead.size());
    std::copy(c.ahead.begin(), c.ahead.end(), record.begin());
    // The record read ahead serves once; reading it again goes to the file.
    c.aheadRec = 0;
  } else if (c.recl <= 256) {
    const std::span<uint8_t> two(small.data(), 2 * record.size());
    const int64_t both = c.file->read(off, two.data(), two.size(), err);
    got = both < 0 ? both : std::min<int64_t>(both, c.recl);  // the record is the first half
    // With 128-byte records and 200 bytes read, this record gets 128 and the next one keeps 72.
    // When that one is asked for, its 72 bytes give end of file just as a read of its own would.
    if (both > c.recl) {
      c.aheadRec = rec + 1;
      c.ahead.assign(two.begin() + c.recl, two.begin() + both);
    }
  } else {
    got = c.file->read(off, record.data(), record.size(), err);
  }
  if (got < 0) return hostStatus(HostOp::Read, err);
  const size_t n = std::min(static_cast<size_t>(got), dest.size());
  std::copy(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(n), dest.begin());
  if (haveOut != nullptr) *haveOut = static_cast<size_t>(got);
  c.nextRec = rec + 1;
  return static_cast<size_t>(got) < record.size() ? st::kEof : st::kOk;
}

// Gives the next byte as 0 to 255, -1 at the end of the file, or -2 on a failure, and sets status
// in that last case alone. The position may be moved freely between calls: a byte outside the
// buffered stretch causes a refill from the new place.
int IoSystem::readByte(Channel& c, Word& status) {
  if (c.buf.empty() || c.pos < c.bufStart || c.pos >= c.bufStart + c.buf.size()) {
    c.buf.assign(kBufSize, 0);
    HostErr err = HostErr::None;
    const int64_t got = c.file ? c.file->read(c.pos, c.buf.data(), c.buf.size(), err) : 0;
    if (got < 0) {
      c.buf.clear();
      status = hostStatus(HostOp::Read, err);
      return -2;
    }
    c.buf.resize(static_cast<size_t>(got));
    c.bufStart = c.pos;
    if (got == 0) return -1;
  }
  return c.buf[static_cast<size_t>(c.pos++ - c.bufStart)];
}

// A record is a row of pieces, each with its length byte before and after it. The length kMore
// stands for 128 bytes with another piece to follow; so 130 bytes read as kMore, 128 bytes, kMore,
// then 2, two bytes, 2. After an end of file, reads give kAfterEof until a rewind.
Word IoSystem::readSeq(Word ch, std::vector<uint8_t>& record) {
  if (Word s = implicitConnect(ch, false, true); s != 0) return s;
  Channel& c = channels_.at(ch);
  if (c.access == Access::Direct) return st::kSeqOnDirect;
  if (c.formatted) return st::kFormMismatch;
  if (c.dev == Dev::Nul) return st::kEof;
  if (c.eof) return st::kAfterEof;
  Word status = 0;
  auto atEnd = [&c]() {
    c.eof = true;
    return st::kEof;
  };
  if (c.leadCheck) {
    const int lead = readByte(c, status);
    if (lead == -2) return status;
    if (lead == -1) return atEnd();  // an empty file holds no record
    if (lead != seq::kLead) return st::kBadFraming;
    c.leadCheck = false;
  }
  record.clear();
  for (;;) {
    const uint64_t start = c.pos;
    const int len = readByte(c, status);
    if (len == -2) return status;
    if (len == -1) return atEnd();
    if (len == seq::kEnd) {
      // Steps back onto the end mark, so that a write made now replaces it and the file goes on
      // from there.
      c.pos = start;
      return atEnd();
    }
    if (len > seq::kEnd) return st::kBadFraming;
    const int count = len == seq::kMore ? 128 : len;
    for (int i = 0; i < count; ++i) {
      const int b = readByte(c, status);
      if (b == -2) return status;
      if (b == -1) return atEnd();  // a record cut short by the end of the file
      record.push_back(static_cast<uint8_t>(b));
    }
    // The byte after the piece must repeat the one before it; a difference means that the reader
    // is not at a piece's true border.
    const int trail = readByte(c, status);
    if (trail == -2) return status;
    if (trail == -1) return atEnd();
    if (trail != len) return st::kBadFraming;
    if (len != seq::kMore) return st::kOk;
  }
}

// Bytes of the record beyond the destination are dropped. With a record that is too short, its
// bytes are copied, the rest of the destination stays as it was, and the status tells of it.
Word IoSystem::readSeqInto(Word ch, std::span<uint8_t> dest) {
  std::vector<uint8_t> rec;
  const Word s = readSeq(ch, rec);
  if (s != 0) return s;
  std::copy_n(rec.begin(), std::min(rec.size(), dest.size()), dest.begin());
  return rec.size() < dest.size() ? st::kListTooLong : st::kOk;
}

// Writes the record with an end mark after it and cuts off what followed, so each written record
// becomes the last of the file. At the start of the file the lead byte goes out in the same write.
Word IoSystem::writeSeq(Word ch, std::span<const uint8_t> data) {
  if (Word s = implicitConnect(ch, false, false); s != 0) return s;
  Channel& c = channels_.at(ch);
  if (c.access == Access::Direct) return st::kSeqOnDirect;
  if (c.formatted) return st::kFormMismatch;
  if (c.dev != Dev::None) return st::kDeviceForm;
  std::vector<uint8_t> bytes;
  if (c.pos == 0) bytes.push_back(seq::kLead);
  const auto rec = seq::encodeRecord(data);
  bytes.insert(bytes.end(), rec.begin(), rec.end());
  bytes.push_back(seq::kEnd);
  HostErr err = HostErr::None;
  c.dirty = true;
  if (!c.file->write(c.pos, bytes.data(), bytes.size(), err)) return hostStatus(HostOp::Write, err);
  // A first record encoded in 5 bytes makes 7 with the lead byte and the end mark: the position
  // becomes 6, where the mark is, and the file is cut to 7 bytes.
  c.pos += bytes.size() - 1;  // the next record goes over the end mark
  c.leadCheck = false;
  c.buf.clear();
  if (!c.file->truncate(c.pos + 1, err)) return hostStatus(HostOp::Truncate, err);
  return st::kOk;
}

// An empty line is a valid record, and so is a last line without a line end; end of file comes
// when there was not one byte to read. The text is cut at the first carriage return, so "abc", CR,
// LF gives "abc".
Word IoSystem::readTextLine(Channel& c, std::string& data) {
  if (c.eof) return st::kAfterEof;
  data.clear();
  Word status = 0;
  bool any = false;
  for (;;) {
    const int b = readByte(c, status);
    if (b == -2) return status;
    if (b == -1) break;
    any = true;
    if (b == '\n') break;
    if (data.size() < kLineKeep) data.push_back(static_cast<char>(b));
  }
  if (!any) {
    c.eof = true;
    return st::kEof;
  }
  const auto end = data.find_first_of("\r\n");
  if (end != std::string::npos) data.resize(end);
  return st::kOk;
}

// Each part of the layout between record breaks takes one line, and the destinations are handed
// out to the parts in order. The first failure ends the read, with the fields filled so far left
// filled.
Word IoSystem::readFormatted(Word ch, const fmt::Layout& layout, const std::vector<Word*>& dests) {
  // One line per record of the layout (a layout without record breaks is read as it is).
  std::vector<fmt::Layout> split;
  const bool breaks = std::any_of(layout.begin(), layout.end(), [](const fmt::Item& it) { return it.kind == fmt::Item::Break; });
  if (breaks) {
    split.emplace_back();
    for (const fmt::Item& it : layout) {
      if (it.kind == fmt::Item::Break) {
        // A break repeated twice between two fields gives three parts with an empty one in the
        // middle, and that one reads a line and passes over it.
        for (int r = 0; r < std::max(1, it.repeat); ++r) split.emplace_back();
      } else {
        split.back().push_back(it);
      }
    }
  }
  const std::span<const fmt::Layout> parts = breaks ? std::span<const fmt::Layout>(split) : std::span<const fmt::Layout>(&layout, 1);
  Channel* c = nullptr;
  if (!isConsoleChannel(ch)) {
    if (Word s = implicitConnect(ch, true, true); s != 0) return s;
    c = &channels_.at(ch);
    if (c->access == Access::Direct) return st::kSeqOnDirect;
    if (!c->formatted) return st::kFormMismatch;
    if (c->dev == Dev::Nul) return st::kEof;
    // From here on a null channel means standard input, which holds for the standard error device
    // too.
    if (c->dev != Dev::None) c = nullptr;  // a console device reads standard input
  }
  size_t used = 0;
  for (const fmt::Layout& part : parts) {
    std::string& data = lineBuf_;
    if (!c) syncBeforeWait();
    const Word s = c ? readTextLine(*c, data) : con_.readLine(data);
    if (s != 0) return s;
    size_t fields = 0;
    for (const fmt::Item& it : part)
      if (it.kind == fmt::Item::Int || it.kind == fmt::Item::Chr || it.kind == fmt::Item::Log)
        fields += static_cast<size_t>(std::max(1, it.repeat));
    // A part with 5 fields and 3 destinations left fills 3.
    const size_t take = std::min(fields, dests.size() - used);
    Word f = 0;
    // In the usual case one part fills everything, and the destinations are passed on without a
    // copy of the list.
    if (used == 0 && take == dests.size()) {
      f = fmt::fill(part, data, dests);
    } else {
      const std::vector<Word*> sub(dests.begin() + static_cast<std::ptrdiff_t>(used),
                                   dests.begin() + static_cast<std::ptrdiff_t>(used + take));
      f = fmt::fill(part, data, sub);
    }
    used += take;
    if (f != 0) return f;
    // Once the destinations are used up, the parts that remain read no lines.
    if (used >= dests.size()) break;
  }
  return st::kOk;
}

// Writes at the current position and cuts the file after the new bytes, so a write after a rewind
// replaces the whole old text. The read buffer is dropped because it may show bytes from before
// the write.
Word IoSystem::writeText(Channel& c, const std::string& bytes) {
  HostErr err = HostErr::None;
  c.dirty = true;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!c.file->write(c.pos, data, bytes.size(), err)) return hostStatus(HostOp::Write, err);
  c.pos += bytes.size();
  c.buf.clear();
  if (!c.file->truncate(c.pos, err)) return hostStatus(HostOp::Truncate, err);
  return st::kOk;
}

// Sends finished records to the console, to standard error, to nowhere or to a text file, by the
// channel's connection. Access and form are checked before the device, so a wrong transfer is
// refused in the same way for each of them.
Word IoSystem::writeRecords(Word ch, const fmt::Built& built) {
  Channel* c = nullptr;
  if (!isConsoleChannel(ch)) {
    if (Word s = implicitConnect(ch, true, false); s != 0) return s;
    c = &channels_.at(ch);
    if (c->access == Access::Direct) return st::kSeqOnDirect;
    if (!c->formatted) return st::kFormMismatch;
  }
  if (c == nullptr || c->dev == Dev::Con) {
    con_.writeRecords(built);
    // Console output goes out in pieces; what it reports as done has reached the disk first.
    if (con_.io().pendingOut() >= kConsolePiece) {
      syncAll();
      con_.io().flush();
    }
    return st::kOk;
  }
  if (c->dev == Dev::Nul) return st::kOk;
  std::string bytes;
  for (size_t i = 0; i < built.size(); ++i) {
    bytes += built.record(i);
    // A prompt leaves its last record without a line end, so that what comes next stays on the
    // same line.
    if (!(built.prompt && i + 1 == built.size())) bytes += "\r\n";
  }
  if (c->dev == Dev::Err) {
    con_.io().writeErr(bytes);
    return st::kOk;
  }
  return writeText(*c, bytes);
}

Word IoSystem::writeFormatted(Word ch, const fmt::Layout& layout, std::span<const fmt::Val> values) {
  fmt::build(layout, values, built_);
  return writeRecords(ch, built_);
}

// Texts run on from one to the next, and a record is closed when it reaches 80 characters, its
// leading blank counted. A text of 100 characters gives a record with 79 of them and a second with
// the other 21.
void IoSystem::writeFree(Word ch, const std::vector<std::string>& texts) {
  fmt::Built built;
  std::string rec = " ";
  auto end = [&built, &rec]() {
    built.bytes += rec;
    built.ends.push_back(static_cast<uint32_t>(built.bytes.size()));
  };
  for (const std::string& t : texts) {
    std::string rest = t;
    for (;;) {
      // The record has at most 79 characters here, so at least one place is free and each round
      // makes progress.
      const size_t free = 80 - rec.size();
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

// End of file is shown under a number of its own, while the description is still looked up by the
// status. The files are synced one by one with their failures passed over, because syncAll() would
// call this method again. The exit leaves by an exception, so no statement after a call of this
// runs.
void IoSystem::fatal(Word status, Op op, const std::string& name) {
  const Word shown = status == st::kEof ? st::kEofReport : status;
  // The report flushes the console: what it showed as done reaches the disk first, as far as it
  // can (a failing sync is what may have brought the program here).
  for (auto& [ch, c] : channels_) syncFile(c);
  std::string num = std::to_string(shown);
  // The number is filled to four digits: 39 shows as F0039.
  if (num.size() < 4) num.insert(0, 4 - num.size(), '0');
  con_.io().writeErr("\r\nrun-time error F" + num + opName(op) + name + ")\r\n- " + st::describe(status) + "\r\n");
  throw ProgramExit{1};
}

// A console line still open is ended first, so that the message starts on a line of its own.
void IoSystem::stop(int code) {
  if (con_.outLinePending()) con_.raw("\r\n");
  con_.raw("Stop - Program terminated.\r\n");
  throw ProgramExit{code};
}

// Syncs first, so that a failure can still be reported, then closes the channels, which deletes
// scratch files. The session lock goes last, when no file of the session is open any more.
int IoSystem::programEnd(int code) {
  try {
    syncAll();
  } catch (const ProgramExit& e) {
    code = e.code;  // the report is written; the files are closed all the same
  }
  // closeChannel takes entries out of the table, so the numbers are collected before the first
  // close.
  std::vector<Word> open;
  for (const auto& [ch, c] : channels_) open.push_back(ch);
  for (Word ch : open) closeChannel(ch, Disposition::Default);
  con_.endLine();
  lock_.reset();
  return code;
}

// A channel without a file, or without writes since its last sync, has nothing to do. The marks
// are cleared after a success alone: a failed sync leaves the file dirty, and the next sync point
// tries it again.
Word IoSystem::syncFile(Channel& c) {
  if (!c.dirty || !c.file) return st::kOk;
  HostErr err = HostErr::None;
  if (!c.file->sync(err)) return hostStatus(HostOp::Sync, err);
  c.dirty = false;
  c.unsynced.clear();
  return st::kOk;
}

Word IoSystem::syncChannel(Word ch) {
  auto it = channels_.find(ch);
  return it == channels_.end() ? st::kOk : syncFile(it->second);
}

// The first failure ends the program through fatal(), reported as a write to that channel's name.
void IoSystem::syncAll() {
  for (auto& [ch, c] : channels_) {
    const Word s = syncFile(c);
    if (s != 0) fatal(s, Op::Write, c.name);
  }
}

// Input that is ready means no wait, and then the syncs are left for later.
void IoSystem::syncBeforeWait() {
  lookup_.valid = false;  // what the folder holds may change while the program waits
  if (!con_.io().inputReady()) syncAll();
}

// With record 5 alone unsynced, asking about 5 gives false and asking about 7 gives true; with two
// records unsynced the answer is true for either.
bool IoSystem::unsyncedOtherThan(Word ch, int32_t rec) const {
  auto it = channels_.find(ch);
  if (it == channels_.end()) return false;
  const auto& u = it->second.unsynced;
  return u.size() > 1 || (u.size() == 1 && *u.begin() != rec);
}

// Notes the wish and starts the count of reads; readDirect or holdNow() does the loading. The held
// length must be a multiple of the record length, so that no record lies half inside the copy.
// Direct access is tested first, and open() has made sure that such a channel has a record length
// of at least 1.
void IoSystem::hold(Word ch) {
  auto it = channels_.find(ch);
  if (it == channels_.end()) return;
  Channel& c = it->second;
  if (c.holding || !c.file || c.access != Access::Direct || kHeldBytes % static_cast<size_t>(c.recl) != 0) return;
  c.holdWanted = true;
  c.directReads = 0;
}

void IoSystem::holdNow(Word ch) {
  auto it = channels_.find(ch);
  if (it != channels_.end() && it->second.holdWanted && !it->second.holding) holdFile(it->second);
}

// The wish is cleared before the reads, so a file that fails to read is not tried again at each
// transfer; the channel then goes on reading from the file.
void IoSystem::holdFile(Channel& c) {
  c.holdWanted = false;
  // The first piece, and when the file is larger the rest in one more read; room for the whole
  // copy is kept, so that it grows without being moved.
  std::vector<uint8_t> image;
  image.reserve(kHeldBytes);
  constexpr size_t kPiece = 64 * 1024;
  HostErr err = HostErr::None;
  image.resize(kPiece);
  int64_t got = c.file->read(0, image.data(), kPiece, err);
  if (got < 0) return;
  // A full first piece means that more may follow; a shorter one was the whole file.
  if (static_cast<size_t>(got) == kPiece) {
    image.resize(kHeldBytes);
    const int64_t more = c.file->read(kPiece, image.data() + kPiece, kHeldBytes - kPiece, err);
    if (more < 0) return;
    got += more;
  }
  // The copy's size is the number of bytes read, by which readDirect finds the end of the file.
  image.resize(static_cast<size_t>(got));
  c.image = std::move(image);
  c.holding = true;
  c.changed.clear();
}

// The pointer leads into the channel itself and must not be kept beyond its close; a failed write
// empties what it points to.
const std::vector<uint8_t>* IoSystem::held(Word ch) const {
  auto it = channels_.find(ch);
  return it != channels_.end() && it->second.holding ? &it->second.image : nullptr;
}

// Hands the list over and leaves an empty one, so each change is reported once. The records stand
// in the order of their writes, and one written twice stands there twice.
std::vector<int32_t> IoSystem::takeChanged(Word ch) {
  auto it = channels_.find(ch);
  if (it == channels_.end()) return {};
  return std::exchange(it->second.changed, {});
}

// Blank names, devices and missing files need no lock and count as success. So does a lock that
// fails for a reason other than another holder; lock_ is then left as it was.
bool IoSystem::lockSession(const std::string& name) {
  const std::string n = trimRight(name);
  if (n.empty() || deviceOf(n) != 0) return true;
  const std::string path = host_.resolve(n);
  if (!host_.isFile(path)) return true;  // nothing to protect: the open will fail and say so
  HostErr err = HostErr::None;
  auto lock = host_.lock(path, err);
  if (lock) lock_ = std::move(lock);
  return err != HostErr::Busy;
}

}  // namespace cat
