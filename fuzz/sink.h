// A bounded record of a byte stream for the fuzz sessions: its first and last bytes, how many
// bytes it was given and a hash of all of them, so that a session that writes megabytes (a
// listing of 32,766 maps) costs no more memory than one that writes a line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cat::fuzz {

class Sink {
 public:
  static constexpr size_t kHead = 16 * 1024;
  static constexpr size_t kTail = 16 * 1024;

  void write(std::string_view b) {
    count_ += b.size();
    hash_ = hashOn(hash_, b);
    const size_t toHead = std::min(b.size(), kHead - head_.size());
    head_.append(b.data(), toHead);
    b.remove_prefix(toHead);
    if (b.empty()) return;
    // The tail: a ring of the last kTail bytes past the head.
    if (ring_.empty()) ring_.assign(kTail, '\0');
    if (b.size() > kTail) b.remove_prefix(b.size() - kTail);
    const size_t first = std::min(b.size(), kTail - at_);
    std::copy_n(b.data(), first, ring_.data() + at_);
    std::copy_n(b.data() + first, b.size() - first, ring_.data());
    at_ = (at_ + b.size()) % kTail;
    inRing_ = std::min(kTail, inRing_ + b.size());
  }

  uint64_t count() const { return count_; }
  uint64_t hash() const { return hash_; }
  const std::string& head() const { return head_; }
  // The last bytes past the head, up to kTail of them, in order.
  std::string tail() const {
    if (inRing_ < kTail) return ring_.substr(0, inRing_);
    return ring_.substr(at_) + ring_.substr(0, at_);
  }
  // Everything when it fitted, else the head and the tail.
  std::string kept() const { return head_ + tail(); }
  bool whole() const { return count_ == head_.size() + inRing_; }
  // Whether the text occurs in what was kept: anywhere when the stream was kept whole, else within
  // the head or within the tail.
  bool contains(std::string_view s) const {
    if (whole()) return kept().find(s) != std::string::npos;
    return head_.find(s) != std::string::npos || tail().find(s) != std::string::npos;
  }

  // FNV-1a over the bytes.
  static uint64_t hashOn(uint64_t h, std::string_view b) {
    for (unsigned char c : b) {
      h ^= c;
      h *= 1099511628211ull;
    }
    return h;
  }
  static constexpr uint64_t kHashStart = 1469598103934665603ull;

 private:
  std::string head_;
  std::string ring_;
  size_t at_ = 0, inRing_ = 0;
  uint64_t count_ = 0;
  uint64_t hash_ = kHashStart;
};

}  // namespace cat::fuzz
