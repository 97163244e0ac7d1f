#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/media_time.h"

namespace kx {

// One EVOBU of an EVO: where its navigation pack lies, and the earliest
// presentation time of a main-video packet inside it (90 kHz, counted on
// from the EVO's first video time stamp, so a 33-bit wrap does not break the
// order); none when no video packet of it carries a time stamp.
struct Evobu {
  std::int64_t offset = 0;
  std::optional<std::int64_t> firstVideoPts;
};

// Finds the EVOBUs of an EVO fed in pieces of any size: an EVOBU starts at
// a navigation pack, a pack whose system header is followed by private
// stream 2. Packs are the file's 2048-byte units from its start; a unit
// that is no pack is passed over. Only the first packet of a pack is looked
// at, as a pack of an EVO holds one.
class EvobuIndex {
 public:
  void feed(std::span<const std::uint8_t> bytes);

  const std::vector<Evobu>& evobus() const { return evobus_; }
  // The first main-video time stamp of the file as written (33 bits).
  std::optional<std::uint64_t> firstVideoPts() const { return firstPts_; }
  // The latest main-video presentation time so far, on the evobus() scale.
  std::optional<std::int64_t> lastVideoPts() const { return lastPts_; }
  std::int64_t bytesSeen() const { return offset_; }
  // The smallest step between one main-video stamp and the next: a
  // picture's duration where every picture is stamped, as on discs; 0
  // while unknown.
  MediaTime pictureDuration() const { return MediaTime::fromTicks(pictureTicks_); }

  static constexpr std::size_t kPackSize = 2048;
  // As much of a pack as its headers fill: pack header with stuffing, a
  // system header of up to 30 streams, then the start of the next packet.
  static constexpr std::size_t kHeadSize = 128;

 private:
  void takePack(std::span<const std::uint8_t> head, std::int64_t packOffset);
  void takeVideoPts(std::uint64_t pts);

  std::array<std::uint8_t, kHeadSize> head_{};
  std::size_t inPack_ = 0;  // bytes of the current pack seen
  std::int64_t offset_ = 0;
  std::vector<Evobu> evobus_;
  std::optional<std::uint64_t> firstPts_;
  std::optional<std::int64_t> lastPts_;
  std::optional<std::int64_t> previousPts_;
  std::int64_t pictureTicks_ = 0;
};

}  // namespace kx
