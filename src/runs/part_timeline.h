#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "model/stream_timing.h"

namespace kx {

// Where the parts of a source lie on the Matroska file's clock. Each part
// starts where the video of the part before it ended; within a part, every
// stream keeps its distance from that part's reference video.
//
// mkvmerge starts an appended piece of a track where the track's previous
// piece ended, whatever the video did, so a piece's sync is the gap between
// that end and where the piece belongs. The same rule joins part k+1 to
// part k for any number of parts, and places a track's first piece in
// whichever part it begins.
// Ticks (90 kHz) as milliseconds, rounded to the nearest.
std::int64_t roundedMs(std::int64_t ticks);

class PartTimeline {
 public:
  // The reference video of each part, in order; every part has one.
  explicit PartTimeline(std::span<const StreamTiming> partVideos);

  // Ticks from the first part's video to the start of `part`'s video.
  std::int64_t partStart(int part) const { return starts_[static_cast<std::size_t>(part)]; }

  // One track's pieces, fed in rising part order.
  class Track {
   public:
    Track(const PartTimeline& timeline, bool isVideo) : timeline_(timeline), isVideo_(isVideo) {}
    // The sync in milliseconds of the track's piece in `part`: its delay for
    // the track's first piece, the gap since the previous piece's end after.
    std::int64_t syncMs(int part, const StreamTiming& piece);

   private:
    const PartTimeline& timeline_;
    bool isVideo_;
    bool started_ = false;
    std::int64_t end_ = 0;  // where the previous piece ended, in ticks on the file's clock
  };

 private:
  std::vector<StreamTiming> videos_;
  std::vector<std::int64_t> starts_;
};

}  // namespace kx
