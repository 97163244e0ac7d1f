#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

namespace kx {

// An MPEG-2 pack header: 00 00 01 BA, then 10 bytes in which fixed marker
// bits sit between the SCR and mux_rate fields. Random bytes show the start
// code about once in 4 GiB; with the markers as well, about once in a TiB.
inline constexpr int kPackHeaderSize = 14;
inline constexpr std::uint32_t kPackStartCode = 0x000001BA;

struct PackMarker {
  int offset;  // from the first 00 of the start code
  std::uint8_t mask, value;
};
inline constexpr PackMarker kPackMarkers[] = {
    {4, 0xC4, 0x44},   // '01' (MPEG-2), SCR bits, marker
    {6, 0x04, 0x04},   // marker
    {8, 0x04, 0x04},   // marker
    {9, 0x01, 0x01},   // marker after SCR_extension
    {12, 0x03, 0x03},  // two markers after mux_rate
};

// Whether the 10 bytes after a pack start code hold the marker bits. The
// scanner asks once per pack: the table is unfolded into constant tests.
template <std::size_t... K>
constexpr bool hasPackMarkers(const std::uint8_t* afterStartCode, std::index_sequence<K...>) {
  return (((afterStartCode[kPackMarkers[K].offset - 4] & kPackMarkers[K].mask) == kPackMarkers[K].value) && ...);
}
constexpr bool hasPackMarkers(const std::uint8_t* afterStartCode) {
  return hasPackMarkers(afterStartCode, std::make_index_sequence<std::size(kPackMarkers)>{});
}

// The same for byte `offset` (4 to 13) alone, for a header cut by a block end.
constexpr bool packHeaderByteFits(int offset, std::uint8_t b) {
  for (const auto& m : kPackMarkers)
    if (m.offset == offset) return (b & m.mask) == m.value;
  return true;
}

// A system header: 00 00 01 BB, header_length (2 bytes, what follows it),
// rate_bound (3), then a byte with audio_bound in its high six bits and one
// with video_bound in its low five. Offsets are from the first 00.
namespace system_header {
inline constexpr std::uint8_t kStreamId = 0xBB;
inline constexpr std::size_t kLengthAt = 4;
inline constexpr std::size_t kFixedBytes = 6;  // the start code and header_length
inline constexpr std::size_t kAudioBoundAt = 9;
inline constexpr std::size_t kVideoBoundAt = 10;
inline constexpr int kAudioBoundShift = 2, kAudioBoundBits = 6, kVideoBoundBits = 5;
}  // namespace system_header

// MPEG audio's stream ids (110x xxxx). No box takes its streams, but the
// scanner reads their packets as packets and Rebuild numbers them with the
// audio.
inline constexpr std::uint8_t kFirstMpegAudioId = 0xC0;
inline constexpr std::uint8_t kLastMpegAudioId = 0xDF;
constexpr bool isMpegAudioId(std::uint8_t id) { return id >= kFirstMpegAudioId && id <= kLastMpegAudioId; }

// A PES header's first flags byte: '10', PES_scrambling_control, and the rest.
constexpr bool isScrambledFlags(std::uint8_t b) { return (b & 0xC0) == 0x80 && (b & 0x30) != 0; }

}  // namespace kx
