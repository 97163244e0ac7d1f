#include "model/stream_timing.h"

#include <algorithm>

namespace kx {

void StreamTiming::stamp(std::uint64_t pts) {
  if (!stamped) {
    stamped = true;
    firstPts = lastPts = maxPts = pts;
    bytesAtFirst = bytesAtLast = bytes;
    return;
  }
  if (pts > lastPts && (minStep == 0 || pts - lastPts < minStep)) minStep = pts - lastPts;
  lastPts = pts;
  maxPts = std::max(maxPts, pts);
  bytesAtLast = bytes;
}

std::uint64_t StreamTiming::endPts(bool video) const {
  if (video || bytesAtLast <= bytesAtFirst || lastPts <= firstPts) return maxPts + minStep;
  const double ticksPerByte = static_cast<double>(lastPts - firstPts) / static_cast<double>(bytesAtLast - bytesAtFirst);
  return lastPts + static_cast<std::uint64_t>(static_cast<double>(bytes - bytesAtLast) * ticksPerByte + 0.5);
}

}  // namespace kx
