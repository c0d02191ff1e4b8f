// catsuite's durable writes.
#include "suite_disk.h"

#include <filesystem>
#include <stdexcept>

namespace cat::suite {

namespace fs = std::filesystem;

// The console runs on string streams, apart from the tool's own standard streams. The members are
// declared in the order they need each other: the streams, then console_, then host_ and con_,
// which are built from it.
SuiteDisk::SuiteDisk(const std::string& folder)
    : console_(in_, out_, err_), host_(folder, {}, console_), con_(console_) {}

// Looks only for these two obstacles; a refusal for another reason, such as missing permission,
// shows when put() throws.
std::string SuiteDisk::unwritable(const std::string& hostPath) {
  std::error_code ec;
  const fs::path p(hostPath);
  if (fs::is_directory(p, ec)) return "is a folder";
  const fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::is_directory(parent, ec)) return "its folder " + parent.generic_string() + " does not exist";
  return "";
}

void SuiteDisk::put(const std::string& hostPath, const Bytes& bytes, bool sync) {
  HostErr err = HostErr::None;
  // A new file needs no truncation (some FUSE file systems cannot truncate at all).
  const bool existed = host_.isFile(hostPath);
  auto f = host_.open(hostPath, OpenMode::WriteOnly, true, false, err);
  // Old content is overwritten from offset 0 and the length cut afterwards: 512 bytes written over
  // a file of 700 would otherwise leave 188 old bytes at its end.
  if (!f || !f->write(0, bytes.data(), bytes.size(), err) || (existed && !f->truncate(bytes.size(), err)) ||
      (sync && !f->sync(err)))
    throw std::runtime_error("cannot write " + hostPath);
  wrote(hostPath);
}

void SuiteDisk::write(const std::string& hostPath, const Bytes& bytes) { put(hostPath, bytes, true); }

void SuiteDisk::writeMany(const std::vector<std::string>& hostPaths, const Bytes& bytes) {
  if (hostPaths.empty()) return;
  for (const std::string& p : hostPaths) put(p, bytes, false);
  // The first path stands for all of them here, so the list is expected to lie on one file system.
  if (host_.syncFileSystem(hostPaths.front())) return;
  for (const std::string& p : hostPaths) {
    HostErr err = HostErr::None;
    auto f = host_.open(p, OpenMode::ReadWrite, false, false, err);
    if (!f || !f->sync(err)) throw std::runtime_error("cannot write " + p);
  }
}

void SuiteDisk::create(const std::string& hostPath) {
  HostErr err = HostErr::None;
  auto f = host_.open(hostPath, OpenMode::WriteOnly, true, true, err);
  if (!f || !f->sync(err)) throw std::runtime_error("cannot create " + hostPath);
  wrote(hostPath);
}

void SuiteDisk::wrote(const std::string& hostPath) {
  const fs::path p(hostPath);
  // emplace keeps the first path noted for a folder, so three files written to one folder cost one
  // folder sync.
  folders_.emplace(p.has_parent_path() ? p.parent_path().generic_string() : std::string("."), hostPath);
}

void SuiteDisk::syncFolders() {
  for (const auto& [folder, path] : folders_)
    if (!host_.syncFolder(path)) throw std::runtime_error("cannot sync the folder " + folder);
  // Reached only when each sync succeeded; after a throw the list is still whole and a later call
  // goes through it again.
  folders_.clear();
}

bool SuiteDisk::lock(const std::string& dosName) {
  // Each lock has an IoSystem of its own, kept in locks_. That member is declared after host_ and
  // con_, so it is destroyed before the objects it refers to.
  auto io = std::make_unique<IoSystem>(host_, con_);
  if (!io->lockSession(dosName)) return false;
  locks_.push_back(std::move(io));
  return true;
}

}  // namespace cat::suite
