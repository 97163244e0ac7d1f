#pragma once
#include <array>
#include <cstdint>

#include "base/media_time.h"
#include "model/stream_kinds.h"

namespace kx {

// When a stream's time stamps say it begins and ends, measured during a pass
// from the PTS of its PES packets (33 bits, 90 kHz) and its payload bytes.
// The stamps after the first follow it across the wrap: each is taken as
// the nearer way round from the one before, so they may pass 2^33.
struct StreamTiming {
  bool stamped = false;        // a packet of the stream carried a PTS
  std::uint64_t firstPts = 0;  // of the first packet that carries one
  std::uint64_t lastPts = 0;   // of the latest such packet, on the first one's clock
  std::uint64_t maxPts = 0;    // the latest picture shown, for reordered video
  // The earliest picture shown at the stream's start: a video that opens
  // with an open group of pictures, or is cut inside one, shows pictures
  // stamped before its first stamp, and a Matroska file's time 0 is the
  // first of them. Audio: the first stamp.
  std::uint64_t startPts = 0;
  std::uint64_t minStep = 0;      // smallest rise from one stamp to the next: one frame
  std::int64_t bytes = 0;         // payload bytes so far
  std::int64_t bytesAtFirst = 0;  // payload bytes before the first stamped packet
  std::int64_t bytesAtLast = 0;   // and before the latest one
  // What the pictures themselves say, for a video read from its entry
  // point, where not every picture carries a stamp: the time of the
  // earliest picture shown and of the end of the last, from `firstPts`.
  // Pictures are counted at the stream's frame rate, as mkvmerge counts
  // them.
  struct Pictures {
    bool known = false;
    MediaTime start, end;
  } pictures;

  // A packet's PTS, taken before its payload is counted. The stamp is the
  // first access unit's that begins in the packet, `unitOffset` bytes into
  // its payload: an audio packet begins with the tail of the frame before.
  void stamp(std::uint64_t pts, std::int64_t unitOffset = 0);
  // Where the stream's content ends on the PTS clock: for video the latest
  // picture plus one frame; for audio the latest stamp plus the bytes after
  // it at the stream's own rate of bytes per tick.
  std::uint64_t endPts(bool video) const;
  // Where the stream begins and ends, from `firstPts`: from its pictures
  // where they are known, else from its stamps.
  MediaTime start() const;
  MediaTime end(bool video) const;
};

// Video slots 0-1, then audio slots 0-15: the numbering of the outputs.
inline constexpr int kTimedStreamCount = kVideoSlotCount + kAudioSlotCount;
using StreamTimings = std::array<StreamTiming, kTimedStreamCount>;

}  // namespace kx
