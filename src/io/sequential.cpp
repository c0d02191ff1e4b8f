// Unformatted sequential transfers: the framing of the records (a lead byte, then each record in
// pieces of up to 128 bytes between two length bytes, an end mark after the last), and the
// buffered byte reads that text files use too.
#include "io/iosys.h"

#include <algorithm>

#include "io/host_status.h"
#include "io/seqcoding.h"
#include "text/status.h"

namespace cat {

namespace {
constexpr size_t kBufSize = 1024;
}  // namespace

int IoSystem::readByte(Channel& c, Word& status) {
  Stream& s = c.stream;
  if (s.buf.empty() || s.pos < s.bufStart || s.pos >= s.bufStart + s.buf.size()) {
    s.buf.assign(kBufSize, 0);
    HostErr err = HostErr::None;
    const int64_t got = c.file ? c.file->read(s.pos, s.buf.data(), s.buf.size(), err) : 0;
    if (got < 0) {
      s.buf.clear();
      status = hostStatus(HostOp::Read, err);
      return -2;
    }
    s.buf.resize(static_cast<size_t>(got));
    s.bufStart = s.pos;
    if (got == 0) return -1;
  }
  return s.buf[static_cast<size_t>(s.pos++ - s.bufStart)];
}

Word IoSystem::readSeq(Word ch, std::vector<uint8_t>& record) {
  if (Word s = implicitConnect(ch, false, true); s != 0) return s;
  Channel& c = channels_.at(ch);
  if (c.access == Access::Direct) return st::kSeqOnDirect;
  if (c.formatted) return st::kFormMismatch;
  if (c.dev == Device::Nul) return st::kEof;
  Stream& s = c.stream;
  if (s.eof) return st::kAfterEof;
  Word status = 0;
  auto atEnd = [&s]() {
    s.eof = true;
    return st::kEof;
  };
  if (s.leadCheck) {
    const int lead = readByte(c, status);
    if (lead == -2) return status;
    if (lead == -1) return atEnd();  // an empty file holds no record
    if (lead != seq::kLead) return st::kBadFraming;
    s.leadCheck = false;
  }
  record.clear();
  for (;;) {
    const uint64_t start = s.pos;
    const int len = readByte(c, status);
    if (len == -2) return status;
    if (len == -1) return atEnd();
    if (len == seq::kEnd) {
      s.pos = start;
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
    const int trail = readByte(c, status);
    if (trail == -2) return status;
    if (trail == -1) return atEnd();
    if (trail != len) return st::kBadFraming;
    if (len != seq::kMore) return st::kOk;
  }
}

Word IoSystem::readSeqInto(Word ch, std::span<uint8_t> dest) {
  std::vector<uint8_t> rec;
  const Word s = readSeq(ch, rec);
  if (s != 0) return s;
  std::copy_n(rec.begin(), std::min(rec.size(), dest.size()), dest.begin());
  return rec.size() < dest.size() ? st::kListTooLong : st::kOk;
}

Word IoSystem::writeSeq(Word ch, std::span<const uint8_t> data) {
  if (Word s = implicitConnect(ch, false, false); s != 0) return s;
  Channel& c = channels_.at(ch);
  if (c.access == Access::Direct) return st::kSeqOnDirect;
  if (c.formatted) return st::kFormMismatch;
  if (c.dev != Device::None) return st::kDeviceForm;
  Stream& s = c.stream;
  std::vector<uint8_t> bytes;
  if (s.pos == 0) bytes.push_back(seq::kLead);
  const auto rec = seq::encodeRecord(data);
  bytes.insert(bytes.end(), rec.begin(), rec.end());
  bytes.push_back(seq::kEnd);
  HostErr err = HostErr::None;
  c.dirty = true;
  if (!c.file->write(s.pos, bytes.data(), bytes.size(), err)) return hostStatus(HostOp::Write, err);
  s.pos += bytes.size() - 1;  // the next record goes over the end mark
  s.leadCheck = false;
  s.buf.clear();
  if (!c.file->truncate(s.pos + 1, err)) return hostStatus(HostOp::Truncate, err);
  return st::kOk;
}

}  // namespace cat
