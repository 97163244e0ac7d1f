#pragma once
#include <cstdint>
#include <span>

#include "scan/pack_scanner.h"
#include "scan/scan_state.h"
#include "model/run_context.h"

namespace kx {

// Decides what one payload run, in place in the read block, is for: reports
// and frame counting in scan mode; in demux mode frame counting and the
// checked stream's output, a video run lent to the pass's BlockWriter
// (scan.writer), an audio or sub-picture run copied into its output here.
void routePayload(std::span<const std::uint8_t> run, PassMode mode, ScanState& scan, RunContext ctx);

// When the pass ends: what the pictures of each video written from its
// entry point say of when they are shown.
void timeClockedPictures(const ScanState& scan, StreamTimings& timings);

}  // namespace kx
