#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "model/stream_kinds.h"

namespace kx {

// The start code that opens a picture in each video format.
std::uint32_t pictureStartCode(VideoType type);

// Number of places in `data` where a 32-bit window of the last four bytes,
// starting at zero, equals 00 00 01 codeByte.
std::int32_t countStartCodes(std::span<const std::uint8_t> data, std::uint8_t codeByte);

// The ways of searching, narrowest first; countStartCodes above takes the
// widest the processor has. All give the same counts: the tests hold each
// one available to the byte rule.
enum class StartCodeSearch { Narrow, Sse2, Avx2, Avx512 };
bool searchAvailable(StartCodeSearch search);
std::int32_t countStartCodes(std::span<const std::uint8_t> data, std::uint8_t codeByte, StartCodeSearch search);

// The last four bytes of each video slot's payload earlier in a pass, so
// that a start code cut by a packet boundary counts once and a run that
// merely begins with 01 xx counts nothing. Zero at the start of a pass.
using StartCodeWindows = std::array<std::uint32_t, kVideoSlotCount>;
using FrameCounts = std::array<std::int32_t, kVideoSlotCount>;

// countStartCodes over `data` as if it followed the bytes in `window`,
// which then holds the last four bytes of both.
std::int32_t countStartCodesAfter(std::uint32_t& window, std::span<const std::uint8_t> data, std::uint8_t codeByte);

// Counts the picture start codes of `type` in one payload run into
// counts[slot], continuing the slot's window.
void countFrames(std::span<const std::uint8_t> run, std::int32_t slot, VideoType type, StartCodeWindows& windows,
                 FrameCounts& counts);

}  // namespace kx
