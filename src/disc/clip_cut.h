#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "disc/evobu_index.h"

namespace kx {

// The bytes of an EVO that play a clip: whole EVOBUs, from the one that
// holds the clip's first picture to the one that holds its last.
struct ClipCut {
  std::int64_t beginByte = 0;
  std::int64_t endByte = 0;  // exclusive
  std::size_t firstEvobu = 0;
  std::size_t lastEvobu = 0;
  std::size_t evobuCount = 0;  // EVOBUs found, up to the one after the last taken
  MediaTime leadIn;            // pictures kept before the clip's first
  MediaTime tail;              // and after its last
};

// The cut for the clip that starts `clipBegin` after the EVO's first video
// time stamp and lasts `duration`, over the EVOBUs found in the EVO's
// first `bytesSeen` bytes of `fileSize`. Throws kx::Error naming `evoName`
// when the clip starts after the EVO's last picture or ends more than an
// EVOBU after it.
ClipCut cutOf(const EvobuIndex& index, std::int64_t fileSize, MediaTime clipBegin, MediaTime duration,
              const std::string& evoName);

// Reads the EVO at `path` as far as the clip's end needs and cuts it.
// `progress` hears the bytes read so far and the file's size every block;
// when `stopped` then says true (a Cancel), the reading ends and the cut is
// an empty one.
ClipCut findClipCut(const std::string& path, MediaTime clipBegin, MediaTime duration,
                    const std::function<void(std::int64_t, std::int64_t)>& progress = {},
                    const std::function<bool()>& stopped = {});

// Whether a clip from `clipBegin` lasting `duration` plays the EVO at
// `path` from its first picture to its last, told from the file's first
// and last blocks: true when it starts at 0 and ends with the EVO's last
// picture (or the file shows no time stamp to say otherwise).
bool playsWholeEvo(const std::string& path, MediaTime clipBegin, MediaTime duration);

// About how many bytes of the EVO at `path` a clip of `duration` plays:
// its share of the file by time, told from the first and last blocks as
// playsWholeEvo() tells it; the whole file when they show no time stamp.
// For a free-space check made before any clip is cut.
std::int64_t clipBytesEstimate(const std::string& path, MediaTime duration);

// The log line that says where a cut fell.
std::string cutLogLine(const std::string& evoName, const ClipCut& cut);

}  // namespace kx
