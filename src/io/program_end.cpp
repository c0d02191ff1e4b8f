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
  lock_.reset();
  return code;
}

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

void IoSystem::syncAll() {
  for (auto& [ch, c] : channels_) {
    const Word s = syncFile(c);
    if (s != 0) fatal(s, Op::Write, c.name);
  }
}

void IoSystem::syncBeforeWait() {
  lookup_.valid = false;  // what the folder holds may change while the program waits
  if (!con_.inputReady()) syncAll();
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
