// catsuite's writes through the platform's host: names found as catmnt finds them, each file
// written whole and synced, then the folders that list them synced; and the session lock that
// catmnt takes on a project file.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "io/iosys.h"
#include "platform/stream_console.h"
#include "platform/system_host.h"
#include "suitefiles.h"
#include "text/console.h"

namespace cat::suite {

class SuiteDisk {
 public:
  explicit SuiteDisk(const std::string& folder);
  SuiteDisk(const SuiteDisk&) = delete;
  SuiteDisk& operator=(const SuiteDisk&) = delete;

  // The host path of a name as catmnt gives it (backslashes, any case, the 8.3 cut).
  std::string resolve(const std::string& dosName) { return host_.resolve(dosName); }
  bool isFile(const std::string& hostPath) { return host_.isFile(hostPath); }
  // Why a file cannot be written at the host path (its folder is missing, it is a folder); empty
  // when it can.
  static std::string unwritable(const std::string& hostPath);
  // Writes the bytes as the whole file (created when missing), then syncs it. Throws on an error.
  void write(const std::string& hostPath, const Bytes& bytes);
  // The same for many files: each written, then all made durable with one sync of their file
  // system where the host has one, else each synced in turn. Throws on an error.
  void writeMany(const std::vector<std::string>& hostPaths, const Bytes& bytes);
  // Creates an empty file, which must not exist, and syncs it. Throws on an error.
  void create(const std::string& hostPath);
  // Syncs each folder that a file was created in or written to. Throws on an error.
  void syncFolders();
  // Takes the session lock on an existing file, as catmnt does, for as long as this object lives.
  // False when a session holds it; a missing file is not locked.
  bool lock(const std::string& dosName);

 private:
  std::istringstream in_;
  std::ostringstream out_, err_;
  StreamConsole console_;
  SystemHost host_;
  Console con_;
  std::vector<std::unique_ptr<IoSystem>> locks_;
  std::map<std::string, std::string> folders_;  // folder -> a path in it
  void wrote(const std::string& hostPath);
  void put(const std::string& hostPath, const Bytes& bytes, bool sync);
};

}  // namespace cat::suite
