#include "runs/part_timeline.h"

#include <cmath>

namespace kx {

std::int64_t roundedMs(std::int64_t ticks) { return std::llround(static_cast<double>(ticks) / 90.0); }

PartTimeline::PartTimeline(std::span<const StreamTiming> partVideos) : videos_(partVideos.begin(), partVideos.end()) {
  std::int64_t start = 0;
  for (const StreamTiming& video : videos_) {
    starts_.push_back(start);
    start += ptsDifference(video.startPts, video.endPts(true));
  }
}

std::int64_t PartTimeline::Track::syncMs(int part, const StreamTiming& piece) {
  const StreamTiming& video = timeline_.videos_[static_cast<std::size_t>(part)];
  const std::int64_t begins = timeline_.partStart(part) + ptsDifference(video.startPts, piece.startPts);
  const std::int64_t sync = roundedMs(begins - (started_ ? end_ : 0));
  end_ = begins + ptsDifference(piece.startPts, piece.endPts(isVideo_));
  started_ = true;
  return sync;
}

}  // namespace kx
