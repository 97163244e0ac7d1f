#pragma once
#include <cstdint>

#include "shared/run_context.h"

namespace kx {

inline constexpr std::uint8_t kScanMode = 0;
inline constexpr std::uint8_t kDemuxMode = 1;

// The fast-check limit: a scan stops after the block that passes it.
inline constexpr std::int64_t kFastCheckLimit = 300000000;

// Logged once per scan pass that meets, in a pack with a valid pack header,
// a packet whose PES_scrambling_control is not 00.
inline constexpr const char* kScrambledWarning =
    "Warning: the source holds scrambled (encrypted) packets; their streams are kept as they are and will not play.";

// One pass over ctx.state.SourceStream from its current position to its end
// (or to Cancel): finds the PES packets, fills the stream tables and hands
// every payload run to the payload router. Mode 0 scans, mode 1 demuxes into
// the open OutputStreams.
void demux(std::uint8_t mode, RunContext ctx);

// The same pass with every byte outside a payload run or a skipped packet
// taken through the byte rules one at a time, none read past in bulk: the
// reference that the tests hold demux() to.
void demuxByteByByte(std::uint8_t mode, RunContext ctx);

}  // namespace kx
