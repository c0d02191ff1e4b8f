// The channel table: open (scratch names, names from the command line, devices), close, exists,
// rewind and the implicit connection of a channel that a transfer finds unconnected.
#include "io/iosys.h"

#include <utility>

#include "io/host_status.h"
#include "platform/dosname.h"
#include "text/status.h"

namespace cat {

IoSystem::~IoSystem() = default;

std::string IoSystem::nameOf(Word ch) const {
  if (isConsoleChannel(ch)) return "CON";
  auto it = channels_.find(ch);
  return it == channels_.end() ? std::string() : it->second.name;
}

std::optional<std::string> IoSystem::nameFromCommandLine(Word ch) {
  const auto& args = host_.args();
  while (nextArg_ < args.size()) {
    const std::string w = trimRight(args[nextArg_++]);
    if (!w.empty()) return w;
  }
  for (;;) {
    con_.raw("File name missing or blank - please enter file name\r\nUNIT " + std::to_string(ch) + "? ");
    std::string line;
    lookup_.valid = false;  // what the folder holds may change while the program waits
    if (!con_.rawLine(line, 80, beforeWait_)) return std::nullopt;
    const auto end = line.find_first_of("\r\n");
    line = trimRight(line.substr(0, end));
    if (!line.empty()) return line;
  }
}

Word IoSystem::open(Word ch, const OpenOptions& spec) {
  if (isConsoleChannel(ch)) return st::kOk;  // the console is never opened
  const bool direct = spec.access == Access::Direct;
  const bool formatted = spec.form == Form::Default ? !direct : spec.form == Form::Formatted;
  if (direct && (spec.recl < 1 || spec.recl > 65530)) return st::kRecLength;
  if (spec.status == OpenStatus::Scratch && spec.name) return st::kScratchName;

  // The name as given, or one made here (trimmed, from the command line, a scratch file's).
  std::string made;
  const std::string* named = &made;
  bool scratch = false;
  if (!spec.name) {
    if (spec.status != OpenStatus::Scratch) return st::kNotFound;
    scratch = true;
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (;;) {
      uint32_t v = host_.uniqueSeed() * 7919u + scratchCount_++;
      made = "ZZ";
      for (int i = 0; i < 6; ++i) {
        made.push_back(kDigits[v % 36]);
        v /= 36;
      }
      if (!host_.isFile(host_.resolve(made))) break;
    }
  } else {
    const std::string& given = *spec.name;
    if (given.empty() || given.back() != ' ') {
      named = &given;
    } else {
      made = trimRight(given);
    }
    if (named->empty()) {
      auto n = nameFromCommandLine(ch);
      if (!n) return st::kEof;
      made = std::move(*n);
      named = &made;
    }
  }
  const std::string& name = *named;

  const Device dev = deviceOf(name);
  if (dev != Device::None && (direct || !formatted)) return st::kDeviceForm;
  const bool known = lookup_.valid && lookup_.name == name && dev == Device::None;
  lookup_.valid = false;
  std::string path = dev != Device::None ? asciiUpper(name) : known ? std::move(lookup_.path) : host_.resolve(name);

  for (auto& [other, c] : channels_) {
    if (dev != Device::None || !sameIgnoringCase(c.hostPath, path)) continue;
    if (other != ch) return st::kConnectedElsewhere;
    const bool same = c.access == spec.access && c.formatted == formatted && (!direct || c.recl == spec.recl);
    return same ? st::kOk : st::kReconnect;
  }
  if (connected(ch)) closeChannel(ch, Disposition::Default);

  // (A file refused for its status costs no channel.)
  const bool exists = dev == Device::None && (known ? lookup_.file : host_.isFile(path));
  bool create = false, exclusive = false;
  if (dev == Device::None) {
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
  }
  Channel& c = channels_.prepare();
  if (named == &made) {
    c.name = std::move(made);
  } else {
    c.name = name;
  }
  c.hostPath = std::move(path);
  c.access = spec.access;
  c.formatted = formatted;
  c.recl = direct ? spec.recl : 0;
  c.scratch = scratch;
  c.stream.leadCheck = !formatted && !direct;
  if (dev != Device::None) {
    c.dev = dev;
    channels_.connect(ch);
    return st::kOk;
  }

  HostErr err = HostErr::None;
  // Read and write, then read only, then write only; read only first for a file that is only
  // read, where the three can end only as they end in the usual order.
  const bool readerFirst = onlyRead(ch) && !create;
  auto tryOpen = [&](OpenMode mode) {
    if (!c.file && err != HostErr::Exists && err != HostErr::TooMany) c.file = host_.open(c.hostPath, mode, create, exclusive, err);
  };
  if (readerFirst) {
    c.file = host_.open(c.hostPath, OpenMode::ReadOnly, create, exclusive, err);
    tryOpen(OpenMode::ReadWrite);
    tryOpen(OpenMode::WriteOnly);
  } else {
    c.file = host_.open(c.hostPath, OpenMode::ReadWrite, create, exclusive, err);
    tryOpen(OpenMode::ReadOnly);
    tryOpen(OpenMode::WriteOnly);
  }
  if (!c.file) return hostStatus(HostOp::Open, err);
  channels_.connect(ch);
  return st::kOk;
}

Word IoSystem::closeChannel(Word ch, Disposition disp) {
  lookup_.valid = false;
  auto it = channels_.find(ch);
  if (it == channels_.end()) return st::kOk;
  Channel& c = it->second;
  if (disp == Disposition::Keep && c.scratch) return st::kKeepScratch;
  const bool del = disp == Disposition::Delete || (disp == Disposition::Default && c.scratch);
  const bool isDev = c.dev != Device::None;
  const Word synced = syncFile(c);
  const std::string path = del && !isDev ? std::move(c.hostPath) : std::string();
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

bool IoSystem::exists(const std::string& name) {
  // (A name without trailing blanks, as OPNFIL hands it on, is taken as it stands.)
  std::string trimmed;
  const bool asGiven = name.empty() || name.back() != ' ';
  if (!asGiven) trimmed = trimRight(name);
  const std::string& n = asGiven ? name : trimmed;
  lookup_.valid = false;
  if (n.empty()) return false;
  lookup_.name = n;
  lookup_.file = host_.lookUp(n, lookup_.path);
  lookup_.valid = true;
  const std::string& path = lookup_.path;
  for (const auto& [ch, c] : channels_)
    if (sameIgnoringCase(c.name, n) || (c.dev == Device::None && sameIgnoringCase(c.hostPath, path))) return true;
  if (lookup_.file) return true;
  return deviceOf(n) != Device::None;
}

Word IoSystem::rewind(Word ch) {
  if (isConsoleChannel(ch)) return st::kRewindCon;
  auto it = channels_.find(ch);
  if (it == channels_.end()) return st::kOk;
  Channel& c = it->second;
  if (c.dev == Device::Con) return st::kRewindCon;
  c.direct.aheadRec = 0;
  c.direct.nextRec = 1;
  c.stream.pos = 0;
  c.stream.eof = false;
  c.stream.buf.clear();
  c.stream.leadCheck = !c.formatted && c.access == Access::Sequential;
  return st::kOk;
}

Word IoSystem::implicitConnect(Word ch, bool formatted, bool forRead) {
  if (connected(ch)) return st::kOk;
  OpenOptions spec;
  spec.name = std::string();
  spec.form = formatted ? Form::Formatted : Form::Unformatted;
  spec.status = forRead ? OpenStatus::Old : OpenStatus::Unknown;
  return open(ch, spec);
}

}  // namespace cat
