#pragma once
#include <cstdint>
#include <string>

#include "shared/run_context.h"

namespace kx {

// The Read EVO run: scans the source (and its second part), then enables,
// checks and captions one box per stream found.
void runReadEvo(RunContext ctx);

// Caption kind words by the id a slot holds.
std::string VideoKindWord(std::int32_t id);
std::string AudioKindWord(std::int32_t id);
std::string SubpictureKindWord(std::int32_t id);

// "N frames (H:MM:SS s) count in video stream S." lines, the counts played
// at a fixed rate of `frames` per `perSeconds` seconds.
void logFrameCounts(RunContext ctx, double frames, double perSeconds);

}  // namespace kx
