#pragma once
#include <array>
#include <cstdint>

#include "shared/stream_kinds.h"

namespace kx {

// The start code that opens a picture in each video format.
std::uint32_t pictureStartCode(VideoType type);

// Number of places in data[0 .. length) where a 32-bit window of the last
// four bytes, starting at zero, equals 00 00 01 codeByte.
std::int32_t countStartCodes(const std::uint8_t* data, std::int32_t length, std::uint8_t codeByte);

// The ways of searching, narrowest first; countStartCodes above takes the
// widest the processor has. All give the same counts: the tests hold each
// one available to the byte rule.
enum class StartCodeSearch { Narrow, Sse2, Avx2, Avx512 };
bool searchAvailable(StartCodeSearch search);
std::int32_t countStartCodes(const std::uint8_t* data, std::int32_t length, std::uint8_t codeByte,
                             StartCodeSearch search);

// Counts the picture start codes of `type` in buffer[start .. start + length)
// into counts[slot]. The 32-bit window starts at zero for every call, so a
// run beginning 01 xx or 00 01 xx completes a start code against it.
void CountFrames(const std::uint8_t* buffer, std::int32_t start, std::int32_t length, std::int32_t slot,
                 VideoType type, std::array<std::int32_t, 2>& counts);

}  // namespace kx
