// The record files of the program: the channel table, open, close, exists and rewind, direct,
// unformatted sequential and text transfers, console records, the error report and the
// program's end. Every operation returns a status; an operation that the caller does not ask
// a status of goes through must(), which ends the program with the error report.
//
// One class, its parts in a file each: the channel table and opening (channels.cpp), direct
// transfers (direct.cpp, with the held copy in held_file.h), unformatted sequential transfers
// (sequential.cpp), formatted and console transfers (formatted.cpp), and the error report, the
// syncs, the session lock and the program's end (program_end.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "io/file_names.h"
#include "io/held_file.h"
#include "platform/host.h"
#include "text/console.h"
#include "text/layout.h"
#include "text/word.h"

namespace cat {

enum class Access { Sequential, Direct };
enum class Form { Default, Formatted, Unformatted };
enum class OpenStatus { Old, New, Scratch, Unknown };
enum class Disposition { Default, Keep, Delete };
// The operation that the error report names (READ, WRITE, OPEN, CLOSE, REWIND, INQUIRE). No
// close, rewind or existence test of the program ends in the report: a close gives its status
// back to its caller, and a sync that fails at the program's end reports as WRITE; the names stay
// for callers that would.
enum class Op { Read, Write, Open, Close, Rewind, Inquire };

struct OpenOptions {
  std::optional<std::string> name;  // none: a scratch file of the layer's own naming
  Access access = Access::Sequential;
  Form form = Form::Default;
  int32_t recl = 0;
  OpenStatus status = OpenStatus::Unknown;
};

// Thrown to end the program; the entry catches it and carries out the program's end.
struct ProgramExit {
  int code;
};

// The line on standard error when standard output cannot be written, for the reason given.
std::string outputRefused(const std::string& reason);

// The console channels: 0 and the default channel read standard input and write standard
// output; 5 reads standard input; 6 writes standard output.
constexpr Word kDefaultChannel = -1;
inline bool isConsoleChannel(Word ch) { return ch == 0 || ch == 5 || ch == 6 || ch == kDefaultChannel; }

class IoSystem {
 public:
  IoSystem(Host& host, Console& console) : host_(host), con_(console), beforeWait_([this] { syncAndFlush(); }) {}
  ~IoSystem();
  IoSystem(const IoSystem&) = delete;
  IoSystem& operator=(const IoSystem&) = delete;

  Word open(Word ch, const OpenOptions& spec);
  Word close(Word ch, Disposition disp = Disposition::Default);
  bool exists(const std::string& name);
  // The next name looked up is looked up at the same moment as the last (see Host::shareNextLook).
  void shareNextLook() { host_.shareNextLook(); }
  Word rewind(Word ch);

  // A writer that knows that only bytes [lo, hi) of the record can differ from what the file holds
  // says so, so that a held copy takes just those (the rest is checked all the same, unless the
  // writer took the record from the held copy whose version, see heldVersion, was `since` and is
  // still: then the copy holds the rest as it is).
  Word writeDirect(Word ch, int32_t rec, std::span<const uint8_t> data, size_t lo = 0, size_t hi = SIZE_MAX,
                   uint64_t since = 0);
  // A record that lies partly beyond the end of the file gives end of file after its existing
  // bytes were copied; `have`, when given, tells how many bytes of the record the file holds.
  Word readDirect(Word ch, int32_t rec, std::span<uint8_t> dest, size_t* have = nullptr);
  // One whole record of an unformatted sequential file.
  Word readSeq(Word ch, std::vector<uint8_t>& record);
  // Fills dest from the start of the next record; st::kListTooLong when the record holds fewer bytes.
  Word readSeqInto(Word ch, std::span<uint8_t> dest);
  Word writeSeq(Word ch, std::span<const uint8_t> data);
  // Formatted transfers: the console, a device, or a text file.
  Word readFormatted(Word ch, const layout::Layout& layout, const std::vector<Word*>& dests);
  // The same for a layout of one-character fields into the words of dest, one a field: got tells
  // how many the line filled (the others are blank).
  Word readChars(Word ch, Words dest, size_t& got);
  Word writeFormatted(Word ch, const layout::Layout& layout, std::span<const layout::Val> values);
  Word writeFormatted(Word ch, const layout::Layout& layout, std::initializer_list<layout::Val> values) {
    return writeFormatted(ch, layout, std::span<const layout::Val>(values.begin(), values.size()));
  }
  // The same when every field takes a word, the fields' words in order (a row of a listing).
  Word writeRow(Word ch, const layout::Layout& layout, CWords fields);
  // Free-form write: one record of a blank and the texts, at most 79 characters after the blank.
  void writeFree(Word ch, const std::vector<std::string>& texts);

  // Ends the program with the error report when the status is not 0.
  void must(Word status, Op op, Word ch) {
    if (status != 0) fatal(status, op, nameOf(ch));
  }
  [[noreturn]] void fatal(Word status, Op op, const std::string& name);
  // Stop: the stop message, then the program's end with the exit status (0 as a stop has).
  [[noreturn]] void stop(int code = 0);
  // The program's end: what was written reaches the disk, every connected channel is closed with
  // its default disposition, then CR LF when a line is pending on the console, and the session
  // lock goes. Returns the exit status: code, or 1 when the last sync failed (after its report)
  // or standard output could not be written (after its line on standard error).
  int programEnd(int code);

  // Durable writes. Written files are synced at each sync point: before the program waits for
  // console input that is not there yet, before a piece of console output leaves it, when they
  // are closed, and at the program's end; a piped script pays no sync per command. The directory
  // routines order their writes with the calls below.
  Word syncChannel(Word ch);
  // Syncs every file with unsynced writes; a failure ends the program with the error report.
  void syncAll();
  // True when the direct channel holds unsynced writes to a record other than rec.
  bool unsyncedOtherThan(Word ch, int32_t rec) const;
  // From now on the writes of record rec of the direct channel (0: of none) wait for the next
  // sync point: held in memory, and read back from there, they are written once the file's
  // other writes have been synced, and synced in turn. So a record that says which of the
  // others count (a directory's header) never reaches the disk before them. A record that waits
  // already, when another is named, is first written in a sync point made at once; the status
  // of that (0, or the failure of one of its writes).
  Word deferWrites(Word ch, int32_t rec);
  int32_t deferredRecord(Word ch) const;

  // Holds a direct channel's file in memory for the rest of the connection (its first bytes, all
  // that its format can use: a whole number of records) once the session turns out to need more
  // than a few of its records: from then on reads are served from memory, writes go to the file
  // and to memory, and a write of a record that the file already holds byte for byte is not made.
  // A session that reads a record or two (a one-shot FIND) reads just those. The session lock
  // keeps other writers out meanwhile. A file that cannot be read whole is not held, and a failed
  // write drops the copy for good (the file is read again from then on).
  void hold(Word ch, size_t bytes);
  // Reads the file of a channel that hold() was asked for into memory now.
  void holdNow(Word ch);
  // The held copy of a channel's file, or null (asked for at every look at a directory record,
  // so defined below, where it is made in place); and the stretches written to it since last asked.
  const HeldFile::Image* held(Word ch) const;
  // The version of a channel's held copy (HeldFile::version), 0 when there is no such channel.
  uint64_t heldVersion(Word ch) const;
  void takeChanged(Word ch, std::vector<HeldFile::Change>& into);

  // Takes the exclusive session lock on an existing file for the rest of the run. False when
  // another session holds it; a file that is missing or cannot be locked at all is not locked.
  bool lockSession(const std::string& name);

  // The program only reads the files it opens on this channel: they are opened for reading
  // first (then for reading and writing, then for writing, as any other open tries them).
  void onlyReads(Word ch) {
    if (!onlyRead(ch)) readers_.push_back(ch);
  }

  bool connected(Word ch) const { return channels_.count(ch) != 0; }
  std::string nameOf(Word ch) const;
  Console& console() { return con_; }
  Host& host() { return host_; }

 private:
  // A sequential file's place: the byte position, the transfer buffer of its reads, the end of
  // the file once a read reached it, and for an unformatted file whether its lead byte is still
  // to be checked.
  struct Stream {
    uint64_t pos = 0;
    std::vector<uint8_t> buf;
    uint64_t bufStart = 0;
    bool eof = false;
    bool leadCheck = false;
  };
  // A direct file's transfers. Files of records of 256 bytes or less (map files): the record
  // after the last one read, read with it, so that a map header's second record comes with its
  // first; dropped by any write. And the held copy of the file.
  // And the record whose writes wait for the sync point, with the bytes last written to it
  // while they wait.
  struct Direct {
    int32_t nextRec = 1;  // the record after the last one transferred
    int32_t aheadRec = 0;
    std::array<uint8_t, 256> ahead;  // its first aheadLen bytes
    size_t aheadLen = 0;
    HeldFile held;
    int32_t deferRec = 0;
    bool waiting = false;  // a write of deferRec waits
    std::vector<uint8_t> waitingBytes;
  };
  // The records of a channel written since its last sync, each once, in order: a few, or a run
  // of records written one after another, so a sorted vector that keeps its room from one sync
  // to the next.
  class RecordSet {
   public:
    void insert(int32_t rec) {
      const auto at = std::lower_bound(recs_.begin(), recs_.end(), rec);
      if (at == recs_.end() || *at != rec) recs_.insert(at, rec);
    }
    void clear() { recs_.clear(); }
    size_t size() const { return recs_.size(); }
    std::vector<int32_t>::const_iterator begin() const { return recs_.begin(); }

   private:
    std::vector<int32_t> recs_;
  };
  struct Channel {
    // The connection: the name it was opened by, the file or device, and its form.
    std::string name;
    std::string hostPath;
    Device dev = Device::None;
    Access access = Access::Sequential;
    bool formatted = true;
    int32_t recl = 0;
    bool scratch = false;
    std::unique_ptr<HostFile> file;
    // The syncs: written since the last sync, and the direct records among the writes.
    bool dirty = false;
    RecordSet unsynced;
    Stream stream;
    Direct direct;
  };
  // The connected channels in order of their numbers, each with its number. A session connects
  // a few at a time, so a short list scanned from its front finds one. Each channel keeps its
  // place in memory while it is connected, whatever connects or goes meanwhile; a new one is
  // made in its place first and connected once its file is open (prepare, then connect).
  struct Entry {
    Word first;
    Channel second;
  };
  class ChannelTable {
    using List = std::vector<std::unique_ptr<Entry>>;
    template <class E, class At>
    class Iter {
     public:
      Iter() = default;
      explicit Iter(At at) : at_(at) {}
      E& operator*() const { return **at_; }
      E* operator->() const { return at_->get(); }
      Iter& operator++() {
        ++at_;
        return *this;
      }
      bool operator==(const Iter& o) const { return at_ == o.at_; }
      At base() const { return at_; }

     private:
      At at_{};
    };

   public:
    using iterator = Iter<Entry, List::iterator>;
    using const_iterator = Iter<const Entry, List::const_iterator>;
    ChannelTable() = default;
    ChannelTable(const ChannelTable&) = delete;
    ChannelTable& operator=(const ChannelTable&) = delete;
    iterator begin() { return iterator(live_.begin()); }
    iterator end() { return iterator(live_.end()); }
    const_iterator begin() const { return const_iterator(live_.begin()); }
    const_iterator end() const { return const_iterator(live_.end()); }
    iterator find(Word ch) {
      auto at = live_.begin();
      while (at != live_.end() && (*at)->first != ch) ++at;
      return iterator(at);
    }
    const_iterator find(Word ch) const {
      auto at = live_.begin();
      while (at != live_.end() && (*at)->first != ch) ++at;
      return const_iterator(at);
    }
    Channel& at(Word ch) {
      const iterator it = find(ch);
      if (it == end()) throw std::out_of_range("no such channel");
      return it->second;
    }
    size_t count(Word ch) const { return find(ch) != end() ? 1 : 0; }
    // An empty channel, not yet connected: the one that connect() connects next. (One prepared
    // and never connected, by an open that failed, is emptied first.)
    Channel& prepare() {
      if (!next_) {
        next_.reset(new Entry);
      } else if (!empty_) {
        renew(next_->second);
      }
      empty_ = false;
      return next_->second;
    }
    // Connects the channel that prepare() gave on the number (which no channel has).
    void connect(Word ch) {
      auto at = live_.begin();
      while (at != live_.end() && (*at)->first < ch) ++at;
      next_->first = ch;
      live_.insert(at, std::move(next_));
    }
    // Lets a channel go: its file closed and its buffers freed now, its place kept for the next
    // connection (a session connects a map file and lets it go for every map it adds).
    void erase(iterator it) {
      std::unique_ptr<Entry> e = std::move(*it.base());
      live_.erase(it.base());
      renew(e->second);
      if (!next_) {
        next_ = std::move(e);
        empty_ = true;
      }
    }

   private:
    // What the channel held goes (its file closed, its buffers freed), a new one in its place.
    static void renew(Channel& c) {
      static_assert(std::is_nothrow_default_constructible_v<Channel>);  // no half-made channel is left
      std::destroy_at(&c);
      ::new (static_cast<void*>(&c)) Channel;
    }
   private:
    List live_;
    std::unique_ptr<Entry> next_;  // the channel prepared for the next connection
    bool empty_ = false;           // next_ is a new channel, not handed out since
  };

  // The channel table and opening (channels.cpp).
  Word implicitConnect(Word ch, bool formatted, bool forRead);
  std::optional<std::string> nameFromCommandLine(Word ch);
  Word closeChannel(Word ch, Disposition disp);
  // Sequential and text transfers (sequential.cpp, formatted.cpp).
  int readByte(Channel& c, Word& status);
  Word readTextLine(Channel& c, std::string& data);
  // The channel a formatted read takes its lines from (null: standard input), and its next line.
  Word lineSource(Word ch, Channel*& c);
  Word nextLine(Channel* c, std::string& data);
  Word writeText(Channel& c, const std::string& bytes);
  Word writeRecords(Word ch, const layout::Built& built);
  void consoleWritten();  // after a write to the console: the piece out when it is full
  layout::Built built_;     // the records of the write being made, kept for the next
  std::string lineBuf_;  // the line being read, kept for the next
  // Direct transfers (direct.cpp): a record written to the file now, and the held copy read.
  Word writeNow(Channel& c, int32_t rec, std::span<const uint8_t> record);
  void loadHeld(Channel& c);
  // The channel of a direct transfer, connected implicitly when it is not: null, with the status,
  // when that fails.
  Channel* transferChannel(Word ch, bool forRead, Word& status);
  // The syncs and the program's end (program_end.cpp): a channel's sync point, the sync itself,
  // and what comes before a console read that would wait and before a piece of console output
  // leaves (every file's sync point, then the console's bytes out, then their fate checked).
  Word syncFile(Channel& c);
  Word syncNow(Channel& c);
  void syncAndFlush();
  // Ends the program (after one line on standard error, unless the reader of a pipe has gone)
  // once standard output could not be written.
  void checkOutput();

  Host& host_;
  Console& con_;
  ChannelTable channels_;
  size_t nextArg_ = 0;
  uint32_t scratchCount_ = 0;
  std::unique_ptr<HostLock> lock_;
  std::vector<Word> readers_;  // channels whose files the program only reads (a few)
  bool onlyRead(Word ch) const { return std::find(readers_.begin(), readers_.end(), ch) != readers_.end(); }
  // The last existence test, for the open of the same name that follows it at once.
  struct Lookup {
    std::string name, path;
    bool file = false;
    bool valid = false;
  } lookup_;
  bool outputEnded_ = false;                // checkOutput has ended the program
  const std::function<void()> beforeWait_;  // syncAndFlush, made once for every console read
};

inline const HeldFile::Image* IoSystem::held(Word ch) const {
  const auto it = channels_.find(ch);
  return it != channels_.end() ? it->second.direct.held.image() : nullptr;
}

inline uint64_t IoSystem::heldVersion(Word ch) const {
  const auto it = channels_.find(ch);
  return it != channels_.end() ? it->second.direct.held.version() : 0;
}

}  // namespace cat
