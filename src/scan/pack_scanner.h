#pragma once
#include <cstdint>

#include "model/run_context.h"

namespace kx {

// A scan pass finds the streams and reports on them; a demux pass writes
// their payload into the open outputs.
enum class PassMode : std::uint8_t { Scan, Demux };

// The fast-check limit: a scan stops after the block that passes it.
inline constexpr std::int64_t kFastCheckLimit = 300000000;

// Logged once per scan pass that meets, in a pack with a valid pack header,
// a packet whose PES_scrambling_control is not 00.
inline constexpr const char* kScrambledWarning =
    "Warning: the source holds scrambled (encrypted) packets; their streams are kept as they are and will not play.";

// One pass over ctx.state.source from its current position to its end
// (or to Cancel): finds the PES packets, fills the stream tables and hands
// every payload run to the payload router. A demux pass writes into the open
// outputs.
void runPass(PassMode mode, RunContext ctx);

// The same pass with every byte outside a payload run or a skipped packet
// taken through the byte rules one at a time, none read past in bulk: the
// reference that the tests hold runPass() to.
void runPassByteByByte(PassMode mode, RunContext ctx);

}  // namespace kx
