// Direct transfers: records written and read by number, the read-ahead of small records, and the
// held copy of a file that the session reads often.
#include "io/iosys.h"

#include <algorithm>
#include <array>

#include "io/host_status.h"
#include "text/status.h"

namespace cat {

IoSystem::Channel* IoSystem::transferChannel(Word ch, bool forRead, Word& status) {
  status = st::kOk;
  if (auto it = channels_.find(ch); it != channels_.end()) return &it->second;
  status = implicitConnect(ch, false, forRead);
  return status != st::kOk ? nullptr : &channels_.at(ch);
}

Word IoSystem::writeDirect(Word ch, int32_t rec, std::span<const uint8_t> data, size_t lo, size_t hi, uint64_t since) {
  Word connect = st::kOk;
  Channel* const to = transferChannel(ch, false, connect);
  if (to == nullptr) return connect;
  Channel& c = *to;
  if (c.access != Access::Direct) return st::kRecOnSeq;
  if (rec <= 0) return st::kRecNumber;
  if (data.size() > static_cast<size_t>(c.recl)) return st::kWriteTooLong;
  // The record: the data as they are when they fill it, else the data and zeros after them.
  std::array<uint8_t, 512> small;
  std::vector<uint8_t> large;
  std::span<const uint8_t> record = data;
  if (data.size() < static_cast<size_t>(c.recl)) {
    std::span<uint8_t> r;
    if (c.recl <= static_cast<int32_t>(small.size())) {
      r = std::span<uint8_t>(small.data(), static_cast<size_t>(c.recl));
    } else {
      large.assign(static_cast<size_t>(c.recl), 0);
      r = large;
    }
    std::fill(std::copy(data.begin(), data.end(), r.begin()), r.end(), uint8_t{0});
    record = r;
  }
  Direct& d = c.direct;
  const uint64_t off = static_cast<uint64_t>(rec - 1) * static_cast<uint64_t>(c.recl);
  const bool inHeld = d.held.covers(off + record.size());
  HeldFile::Change differs;
  if (inHeld && d.held.same(off, record, lo, hi, since != 0 && since == d.held.version(), differs)) {
    d.nextRec = rec + 1;  // the file holds these bytes already (or will at the sync point)
    return st::kOk;
  }
  if (rec == d.deferRec) {
    // Kept for the sync point; read back from here meanwhile.
    d.waitingBytes.assign(record.begin(), record.end());
    d.waiting = true;
    d.aheadRec = 0;
  } else if (Word s = writeNow(c, rec, record); s != 0) {
    return s;
  }
  if (inHeld) d.held.store(off, record, differs);
  d.nextRec = rec + 1;
  return st::kOk;
}

Word IoSystem::writeNow(Channel& c, int32_t rec, std::span<const uint8_t> record) {
  Direct& d = c.direct;
  HostErr err = HostErr::None;
  const uint64_t off = static_cast<uint64_t>(rec - 1) * static_cast<uint64_t>(c.recl);
  c.dirty = true;  // a failed write may still have changed the file
  d.aheadRec = 0;
  if (!c.file->write(off, record.data(), record.size(), err)) {
    d.held.drop();  // what the file holds now is read from it again
    return hostStatus(HostOp::Write, err);
  }
  c.unsynced.insert(rec);
  return st::kOk;
}

void IoSystem::loadHeld(Channel& c) {
  Direct& d = c.direct;
  d.held.load(*c.file);
  // The copy is of what the file will hold: a write that waits for the sync point goes into it.
  if (d.waiting && d.held.holding()) {
    const uint64_t off = static_cast<uint64_t>(d.deferRec - 1) * static_cast<uint64_t>(c.recl);
    d.held.store(off, d.waitingBytes, {off, off + d.waitingBytes.size()});
  }
}

Word IoSystem::deferWrites(Word ch, int32_t rec) {
  auto it = channels_.find(ch);
  if (it == channels_.end() || it->second.access != Access::Direct) return st::kOk;
  Channel& c = it->second;
  Word s = st::kOk;
  if (c.direct.waiting && c.direct.deferRec != rec) s = syncFile(c);
  if (s == st::kOk) c.direct.deferRec = rec;
  return s;
}

int32_t IoSystem::deferredRecord(Word ch) const {
  auto it = channels_.find(ch);
  return it == channels_.end() ? 0 : it->second.direct.deferRec;
}

Word IoSystem::readDirect(Word ch, int32_t rec, std::span<uint8_t> dest, size_t* haveOut) {
  if (haveOut != nullptr) *haveOut = 0;
  Word connect = st::kOk;
  Channel* const from = transferChannel(ch, true, connect);
  if (from == nullptr) return connect;
  Channel& c = *from;
  if (c.access != Access::Direct) return st::kRecOnSeq;
  if (rec <= 0) return st::kRecNumber;
  if (dest.size() > static_cast<size_t>(c.recl)) return st::kListTooLong;
  Direct& d = c.direct;
  const uint64_t off = static_cast<uint64_t>(rec - 1) * static_cast<uint64_t>(c.recl);
  if (d.held.countRead()) loadHeld(c);
  if (d.held.covers(off + static_cast<uint64_t>(c.recl))) {
    // From the held copy: what the record holds, up to the destinations' length.
    const size_t have = d.held.read(off, static_cast<size_t>(c.recl), dest);
    if (haveOut != nullptr) *haveOut = have;
    d.nextRec = rec + 1;
    return have < static_cast<size_t>(c.recl) ? st::kEof : st::kOk;
  }
  if (d.waiting && rec == d.deferRec) {
    // The record as last written, waiting for the sync point: a whole record.
    std::copy_n(d.waitingBytes.begin(), std::min(dest.size(), d.waitingBytes.size()), dest.begin());
    if (haveOut != nullptr) *haveOut = d.waitingBytes.size();
    d.nextRec = rec + 1;
    return st::kOk;
  }
  if (d.aheadRec == rec) {
    // Read with the record before it: straight from there.
    const size_t n = std::min(d.aheadLen, dest.size());
    std::copy_n(d.ahead.begin(), n, dest.begin());
    if (haveOut != nullptr) *haveOut = d.aheadLen;
    d.aheadRec = 0;
    d.nextRec = rec + 1;
    return d.aheadLen < static_cast<size_t>(c.recl) ? st::kEof : st::kOk;
  }
  // Records of up to 256 bytes are read two at a time into a buffer on the stack (only the bytes
  // read are looked at).
  std::array<uint8_t, 512> small;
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
  if (c.recl <= 256) {
    const std::span<uint8_t> two(small.data(), 2 * record.size());
    const int64_t both = c.file->read(off, two.data(), two.size(), err);
    got = both < 0 ? both : std::min<int64_t>(both, c.recl);  // the record is the first half
    if (both > c.recl) {
      d.aheadRec = rec + 1;
      d.aheadLen = static_cast<size_t>(both - c.recl);
      std::copy_n(two.begin() + c.recl, d.aheadLen, d.ahead.begin());
    }
  } else {
    got = c.file->read(off, record.data(), record.size(), err);
  }
  if (got < 0) return hostStatus(HostOp::Read, err);
  const size_t n = std::min(static_cast<size_t>(got), dest.size());
  std::copy(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(n), dest.begin());
  if (haveOut != nullptr) *haveOut = static_cast<size_t>(got);
  d.nextRec = rec + 1;
  return static_cast<size_t>(got) < record.size() ? st::kEof : st::kOk;
}

void IoSystem::hold(Word ch, size_t bytes) {
  auto it = channels_.find(ch);
  if (it == channels_.end()) return;
  Channel& c = it->second;
  if (c.direct.held.holding() || !c.file || c.access != Access::Direct ||
      bytes == 0 || bytes % static_cast<size_t>(c.recl) != 0)
    return;
  c.direct.held.want(bytes);
}

void IoSystem::holdNow(Word ch) {
  auto it = channels_.find(ch);
  if (it == channels_.end()) return;
  HeldFile& h = it->second.direct.held;
  if (h.wanted() && !h.holding()) loadHeld(it->second);
}

void IoSystem::takeChanged(Word ch, std::vector<HeldFile::Change>& into) {
  auto it = channels_.find(ch);
  if (it == channels_.end()) {
    into.clear();
    return;
  }
  it->second.direct.held.takeChanged(into);
}

}  // namespace cat
