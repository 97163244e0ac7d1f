#pragma once
// Reads the sub-picture files that Demux writes: records of
//
//   53 50 ("SP") | PTS, 4 bytes little-endian | 00 00 00 00 | unit bytes ...
//
// A record runs until the next record header. The file has no other way to
// tell a header from unit bytes than its look, and a unit's own bytes can
// look like one: a header is taken only where a unit header that holds
// follows it; anything else is unit data.
//
// The PTS keeps only the low 32 bits of the clock: each is read as the
// position nearest the one before (the first, nearest a position the
// reader is given, such as its video's start), so times go on past 2^32
// ticks and across the 33-bit wrap.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "subtitles/unit_assembler.h"

namespace kx {

inline constexpr std::size_t kSpRecordHeaderSize = 10;

class SpRecordReader {
 public:
  explicit SpRecordReader(UnitAssembler& units, std::optional<std::int64_t> nearTo = std::nullopt)
      : units_(units), lastPts_(nearTo) {}

  // The file's next bytes, in any pieces.
  void push(std::span<const std::uint8_t> bytes);
  // The end of the file.
  void finish();

  std::uint64_t records() const { return records_; }

 private:
  void scan(bool atEnd);
  void data(std::span<const std::uint8_t> bytes);
  std::int64_t unwrap(std::uint32_t pts);

  UnitAssembler& units_;
  std::vector<std::uint8_t> held_;     // bytes not yet passed on: they may hold a header
  std::optional<std::int64_t> stamp_;  // for the next bytes passed on
  std::optional<std::int64_t> lastPts_;
  std::uint64_t records_ = 0;
};

}  // namespace kx
