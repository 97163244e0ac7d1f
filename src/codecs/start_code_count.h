#pragma once
// Counting one start code in bulk, the hot path of a scan that counts
// frames: where the finder (start_code.h) stops at every code, this only
// counts one, many bytes at a time.
#include <cstdint>
#include <span>

#include "model/stream_kinds.h"

namespace kx {

// The code byte of the start code that opens a picture in each video format.
std::uint8_t pictureStartCode(VideoType type);

// Number of places in `data` where a 32-bit window of the last four bytes,
// starting at zero, equals 00 00 01 codeByte.
std::int32_t countStartCodes(std::span<const std::uint8_t> data, std::uint8_t codeByte);

// The ways of searching, narrowest first; countStartCodes above takes the
// widest the processor has. All give the same counts: the tests hold each
// one available to the byte rule.
enum class StartCodeSearch { Narrow, Sse2, Avx2, Avx512 };
bool searchAvailable(StartCodeSearch search);
std::int32_t countStartCodes(std::span<const std::uint8_t> data, std::uint8_t codeByte, StartCodeSearch search);

// countStartCodes over `data` as if it followed the bytes in `window`,
// which then holds the last four bytes of both.
std::int32_t countStartCodesAfter(std::uint32_t& window, std::span<const std::uint8_t> data, std::uint8_t codeByte);

}  // namespace kx
