#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "codecs/start_code_count.h"
#include "model/stream_kinds.h"

namespace kx {

// The last four bytes of each video slot's payload earlier in a pass, so
// that a start code cut by a packet boundary counts once and a run that
// merely begins with 01 xx counts nothing. Zero at the start of a pass.
using StartCodeWindows = std::array<std::uint32_t, kVideoSlotCount>;
using FrameCounts = std::array<std::int32_t, kVideoSlotCount>;

// Counts the picture start codes of `type` in one payload run into
// counts[slot], continuing the slot's window.
void countFrames(std::span<const std::uint8_t> run, std::int32_t slot, VideoType type, StartCodeWindows& windows,
                 FrameCounts& counts);

}  // namespace kx
