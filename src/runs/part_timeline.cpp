/*
 * Lays the parts end to end by adding up the lengths of their videos, then turns each piece's
 * place into the sync that mkvmerge needs to put it there.
 */
#include "runs/part_timeline.h"

namespace kx {

PartTimeline::PartTimeline(std::span<const StreamTiming> partVideos) : videos_(partVideos.begin(), partVideos.end()) {
  MediaTime start;
  for (const StreamTiming& video : videos_) {
    starts_.push_back(start);
    start += video.end(true) - video.start();
  }
}

MediaTime PartTimeline::beginning(int part, const StreamTiming& piece) const {
  const StreamTiming& video = videos_[static_cast<std::size_t>(part)];
  return partStart(part) + MediaTime::fromTicks(ptsDifference(video.firstPts, piece.firstPts)) + piece.start() -
         video.start();
}

MediaTime PartTimeline::Track::sync(int part, const StreamTiming& piece) {
  const MediaTime begins = timeline_.beginning(part, piece);
  const MediaTime after = started_ ? placedEnd_ : MediaTime();
  // If the previous piece ended at 5000 ms and this one begins at 5012, the sync is 12; an overlap
  // gives a negative one.
  const MediaTime sync = MediaTime::fromMs((begins - after).ms());
  placedEnd_ = after + sync + piece.end(isVideo_) - piece.start();
  started_ = true;
  return sync;
}

}  // namespace kx
