// The error report, stop and the program's end; the syncs of written files; the session lock.
#include "io/iosys.h"

#include <utility>

#include "io/host_status.h"
#include "io/status.h"

namespace cat {

namespace {

// The operation as the error report names it.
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

}  // namespace

std::string outputRefused(const std::string& reason) {
  return "catmnt: standard output: cannot be written: " + reason + "\r\n";
}

void IoSystem::fatal(Word status, Op op, const std::string& name) {
  const Word shown = status == st::kEof ? st::kEofReport : status;
  // The report flushes the console: what it showed as done reaches the disk first, as far as it
  // can (a failing sync is what may have brought the program here).
  for (auto& [ch, c] : channels_) syncFile(c);
  std::string num = std::to_string(shown);
  if (num.size() < 4) num.insert(0, 4 - num.size(), '0');
  con_.io().writeErr("\r\nrun-time error F" + num + opName(op) + name + ")\r\n- " + st::describe(status) + "\r\n");
  throw ProgramExit{1};
}

void IoSystem::stop(int code) {
  if (con_.outLinePending()) con_.raw("\r\n");
  con_.raw("Stop - Program terminated.\r\n");
  throw ProgramExit{code};
}

int IoSystem::programEnd(int code) {
  try {
    syncAll();
  } catch (const ProgramExit& e) {
    code = e.code;  // the report is written; the files are closed all the same
  }
  std::vector<Word> open;
  for (const auto& [ch, c] : channels_) open.push_back(ch);
  for (Word ch : open) closeChannel(ch, Disposition::Default);
  con_.endLine();
  try {
    checkOutput();
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  lock_.reset();
  return code;
}

// A file's sync point. A record that waits for it (see deferWrites) is written after the file's
// other writes have reached the disk, and then synced too: two syncs where other records were
// written since the last sync point, one where only that record was.
Word IoSystem::syncFile(Channel& c) {
  if (!c.file) return st::kOk;
  Direct& d = c.direct;
  if (d.waiting) {
    if (c.dirty) {
      if (Word s = syncNow(c); s != 0) return s;
    }
    if (Word s = writeNow(c, d.deferRec, d.waitingBytes); s != 0) return s;  // it waits for the next one
    d.waiting = false;
  }
  return c.dirty ? syncNow(c) : st::kOk;
}

Word IoSystem::syncNow(Channel& c) {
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

void IoSystem::syncAll() {
  for (auto& [ch, c] : channels_) {
    const Word s = syncFile(c);
    if (s != 0) fatal(s, Op::Write, c.name);
  }
}

void IoSystem::syncAndFlush() {
  syncAll();
  con_.flush();
  checkOutput();
}

void IoSystem::checkOutput() {
  const OutState out = con_.outState();
  if (out.kind == OutState::Written || outputEnded_) return;
  outputEnded_ = true;
  if (out.kind == OutState::Refused) con_.io().writeErr(outputRefused(out.reason));
  throw ProgramExit{1};
}

bool IoSystem::unsyncedOtherThan(Word ch, int32_t rec) const {
  auto it = channels_.find(ch);
  if (it == channels_.end()) return false;
  const auto& u = it->second.unsynced;
  return u.size() > 1 || (u.size() == 1 && *u.begin() != rec);
}

bool IoSystem::lockSession(const std::string& name) {
  const std::string n = trimRight(name);
  if (n.empty() || deviceOf(n) != Device::None) return true;
  const std::string path = host_.resolve(n);
  if (!host_.isFile(path)) return true;  // nothing to protect: the open will fail and say so
  HostErr err = HostErr::None;
  auto lock = host_.lock(path, err);
  if (lock) lock_ = std::move(lock);
  return err != HostErr::Busy;
}

}  // namespace cat
