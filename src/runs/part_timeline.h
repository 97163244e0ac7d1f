#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "base/media_time.h"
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
// whichever part it begins. Positions stay exact; a sync is rounded to the
// millisecond once, from where mkvmerge really put the piece before, so the
// roundings of many joins do not add up.
class PartTimeline {
 public:
  // The reference video of each part, in order; every part has one.
  explicit PartTimeline(std::span<const StreamTiming> partVideos);

  // From the first part's earliest picture to that of `part`.
  MediaTime partStart(int part) const { return starts_[static_cast<std::size_t>(part)]; }
  // Where a stream of `part` begins on the file's clock.
  MediaTime beginning(int part, const StreamTiming& piece) const;

  // One track's pieces, fed in rising part order.
  class Track {
   public:
    Track(const PartTimeline& timeline, bool isVideo) : timeline_(timeline), isVideo_(isVideo) {}
    // The sync of the track's piece in `part`, in whole milliseconds: its
    // delay for the track's first piece, the gap since the previous piece's
    // end after.
    MediaTime sync(int part, const StreamTiming& piece);

   private:
    const PartTimeline& timeline_;
    bool isVideo_;
    bool started_ = false;
    MediaTime placedEnd_;  // where mkvmerge ends the previous piece
  };

 private:
  std::vector<StreamTiming> videos_;
  std::vector<MediaTime> starts_;
};

}  // namespace kx
