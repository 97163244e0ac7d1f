#pragma once
#include <cstdint>

#include "model/run_context.h"

namespace kx {

// The Read EVO run: scans the source (and its second part), then enables,
// checks and captions one box per stream found.
void runReadEvo(RunContext ctx);

// "N frames (H:MM:SS s) count in video stream S." lines, the counts played
// at a fixed rate of `frames` per `perSeconds` seconds.
void logFrameCounts(RunContext ctx, double frames, double perSeconds);

}  // namespace kx
