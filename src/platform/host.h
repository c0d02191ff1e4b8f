// The host's file and console services, standing in for the MS-DOS services that the I/O layer
// calls. The program runs on SystemHost (system_host.h: the real disk, one implementation for
// POSIX and one for Windows); the tests run the core on MemHost (files in memory) and FaultHost
// (another host with faults injected), which live with the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cat {

// Busy: the file is locked by another session.
enum class HostErr { None, NotFound, Exists, Access, TooMany, ReadOnly, DiskFull, Io, Busy };

class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to n bytes at the offset; returns the count (short at the end of the file), -1 on error.
  virtual int64_t read(uint64_t offset, uint8_t* buf, size_t n, HostErr& err) = 0;
  virtual bool write(uint64_t offset, const uint8_t* buf, size_t n, HostErr& err) = 0;
  virtual bool truncate(uint64_t length, HostErr& err) = 0;
  // Makes what was written reach the disk (the data, and the size it needs).
  virtual bool sync(HostErr& err) = 0;
};

// An exclusive lock on a file, held while the object lives. It belongs to the holder's own open
// file and goes away when the process dies; no lock file is made.
class HostLock {
 public:
  virtual ~HostLock() = default;
};

enum class OpenMode { ReadWrite, ReadOnly, WriteOnly };

// What a line read of the console found: a line, the end of the input, or a read that failed
// (standard input a folder, say).
enum class LineRead { Line, End, Failed };

// What became of standard output: written, refused (the bytes from then on are dropped, and the
// reason is kept), or a pipe whose reader has gone (where the host does not end the process for
// it, as POSIX does with SIGPIPE).
struct OutState {
  enum Kind { Written, Refused, ReaderGone } kind = Written;
  std::string reason;
};

// The console: standard input, standard output and standard error, and the terminal test.
class ConsoleIo {
 public:
  virtual ~ConsoleIo() = default;
  // Reads one line up to and including LF (a last line without LF is a line); End when no input
  // is left at all. At most `keep` bytes are kept; the rest of the line is read and dropped.
  // beforeWait is called right before a read that would wait for input that is not there yet,
  // whether or not part of the line is held already, and once when the part held reaches `keep`
  // bytes; a line that is there already, or input that is ready, costs no call.
  virtual LineRead readLine(std::string& line, size_t keep, const std::function<void()>& beforeWait) = 0;
  // Buffered until flush(); the program flushes before a read that would wait, when the buffer
  // holds a piece (see pendingOut) and at its end.
  virtual void writeOut(std::string_view bytes) = 0;
  // Bytes written to standard output and not flushed yet.
  virtual size_t pendingOut() const = 0;
  virtual void writeErr(const std::string& bytes) = 0;  // flushes standard output first
  virtual void flush() = 0;
  // These bytes after those buffered, and all flushed (a console may write them from where they
  // are, without taking them into its buffer first).
  virtual void flushWith(std::string_view bytes) {
    writeOut(bytes);
    flush();
  }
  // Whether what was flushed reached standard output.
  virtual OutState outState() const { return {}; }
  virtual bool inIsTerminal() const = 0;
  virtual bool outIsTerminal() const = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  // The host path for a name as the program gives it (backslashes, any case): an existing file
  // is found whatever the case of its name; otherwise the path is the name as given.
  virtual std::string resolve(const std::string& dosName) = 0;
  // True for an existing regular file (a directory counts as missing).
  virtual bool isFile(const std::string& path) = 0;
  // resolve() and isFile() of the path in one: the host path into path, and whether it is an
  // existing regular file. (A host whose lookup tells the second answers it at once.)
  virtual bool lookUp(const std::string& dosName, std::string& path) {
    path = resolve(dosName);
    return isFile(path);
  }
  virtual std::unique_ptr<HostFile> open(const std::string& path, OpenMode mode, bool create, bool exclusive,
                                         HostErr& err) = 0;
  virtual HostErr remove(const std::string& path) = 0;
  // Makes the folder that holds the path durable (the names it lists: files created, removed),
  // so that a power loss cannot bring back a file removed before it. False when that failed;
  // hosts whose file system keeps folders durable by itself do nothing.
  virtual bool syncFolder(const std::string& path) = 0;
  // The next name resolved is looked up at the same moment as the last one: the look at its
  // folder's time stamp that the last lookup made answers for it too (ADD's lookup of NAME.HD
  // right after NAME, one lookup of the two forms). Hosts that look at no stamps do nothing.
  virtual void shareNextLook() {}
  // Makes everything written to the file system that holds the path durable at once, where the
  // host can (many files written in a row need then no sync of their own). False where it cannot.
  virtual bool syncFileSystem(const std::string&) { return false; }
  // Locks an existing file without waiting: null with Busy when another holder has it, null with
  // another error when the file cannot be locked at all.
  virtual std::unique_ptr<HostLock> lock(const std::string& path, HostErr& err) = 0;
  virtual ConsoleIo& console() = 0;
  // The program's command-line words (names for files opened without a name).
  virtual const std::vector<std::string>& args() const = 0;
  // A number that differs between runs, for scratch file names.
  virtual uint32_t uniqueSeed() const = 0;
};

}  // namespace cat
