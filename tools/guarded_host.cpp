// The guarded host.
#include "guarded_host.h"

namespace cat {

void GuardedHost::copyOf(const std::string& path, std::vector<uint8_t> bytes) { copies_.file(path)->bytes = std::move(bytes); }

std::unique_ptr<HostFile> GuardedHost::open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                            HostErr& err) {
  if (copied(path)) return copies_.open(path, mode, false, false, err);
  if (readsOnly_) {
    mode = OpenMode::ReadOnly;  // every file as it is: none created, none written
    create = exclusive = false;
  }
  FileFacts facts;
  std::unique_ptr<HostFile> f;
  if (mode == OpenMode::ReadOnly && !create) {
    f = openForReading(path, facts, err);
  } else {
    facts = probePath(path);
    if (facts.kind == FileKind::Missing && facts.reason.empty() && create) return inner_.open(path, mode, create, exclusive, err);
    if (facts.readable()) return inner_.open(path, mode, create, exclusive, err);
    err = facts.kind == FileKind::Missing ? HostErr::NotFound : HostErr::Access;
  }
  if (!f && facts.kind != FileKind::Missing) refused_[path] = facts;
  return f;
}

}  // namespace cat
