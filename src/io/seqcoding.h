// The framing of unformatted sequential files: the lead byte 4B, records in pieces of at most
// 128 data bytes with their length byte on both sides (81 for a piece that is continued), and
// the end mark 82.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cat::seq {

constexpr uint8_t kLead = 0x4B;
constexpr uint8_t kMore = 0x81;
constexpr uint8_t kEnd = 0x82;

// The pieces of one record.
std::vector<uint8_t> encodeRecord(std::span<const uint8_t> data);
// A whole file: lead byte, the records, end mark.
std::vector<uint8_t> encodeFile(const std::vector<std::vector<uint8_t>>& records);

}  // namespace cat::seq
