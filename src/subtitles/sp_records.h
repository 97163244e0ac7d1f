#pragma once
// Reads the sub-picture files that Demux writes: records of
//
//   53 50 ("SP") | PTS, 4 bytes little-endian | 00 00 00 00 | unit bytes ...
//
// A record runs until the next record header, and a header is written
// wherever a packet with a time stamp began, so one may stand in the middle
// of a unit. The file has no other way to tell a header from unit bytes than
// its look: "SP", four bytes, four zero bytes.
#include <array>
#include <cstdint>
#include <span>

#include "subtitles/unit_assembler.h"

namespace kx {

inline constexpr std::size_t kSpRecordHeaderSize = 10;

class SpRecordReader {
 public:
  explicit SpRecordReader(UnitAssembler& units) : units_(units) {}

  // The file's next bytes, in any pieces.
  void push(std::span<const std::uint8_t> bytes);
  // The end of the file.
  void finish();

  std::uint64_t records() const { return records_; }

 private:
  void feed(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t& runStart);
  void data(std::span<const std::uint8_t> bytes);

  UnitAssembler& units_;
  std::array<std::uint8_t, kSpRecordHeaderSize> held_{};  // what may be a header
  std::size_t heldCount_ = 0;
  std::uint64_t records_ = 0;
};

}  // namespace kx
