#pragma once
// MLP and Dolby TrueHD: a stream of access units, each opening with its
// length; now and then one holds a major sync, which says what the samples
// are and from which a decoder can start.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kx {

inline constexpr std::uint32_t kTrueHdSync = 0xF8726FBA;
inline constexpr std::uint32_t kMlpSync = 0xF8726FBB;
// The access unit's own header: check nibble, length, input timing.
inline constexpr std::size_t kMlpUnitHeaderBytes = 4;
// From the access unit's start to the end of the major sync's checksum.
inline constexpr std::size_t kMlpMajorSyncBytes = 32;

// The access unit's length, from its 12 bits of 16-bit words.
std::uint32_t mlpUnitBytes(std::span<const std::uint8_t, kMlpUnitHeaderBytes> header);

struct MlpMajorSync {
  bool trueHd = true;
  std::uint32_t sampleRate = 0;   // 0: a code no stream uses
  std::uint32_t unitSamples = 0;  // per access unit: 40 at 48 kHz
  std::uint8_t substreams = 0;

  bool valid() const { return sampleRate != 0 && substreams != 0; }
};

// The major sync of the access unit that opens `unit`, or nothing when it
// holds none or its checksum fails; bytes past the end read as zeros.
std::optional<MlpMajorSync> readMlpMajorSync(std::span<const std::uint8_t> unit);

// An access unit without a major sync checks itself: its check nibble makes
// the nibbles of its header and substream directory XOR to F, each
// directory entry says the substream goes on from a restart, and the
// substreams end in order within the unit. Nothing holds for a unit too
// short for its directory.
bool mlpUnitChecksOut(std::span<const std::uint8_t> unit, std::uint8_t substreams);

}  // namespace kx
