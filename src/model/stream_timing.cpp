#include "model/stream_timing.h"

namespace kx {

namespace {
constexpr std::int64_t kReorderReach = 90000;  // one second
}  // namespace

void StreamTiming::stamp(std::uint64_t pts, std::int64_t unitOffset) {
  if (!stamped) {
    stamped = true;
    firstPts = lastPts = maxPts = startPts = pts;
    bytesAtFirst = bytesAtLast = bytes + unitOffset;
    return;
  }
  const std::int64_t step = ptsDifference(lastPts, pts);
  const auto rise = static_cast<std::uint64_t>(step);
  if (step > 0 && (minStep == 0 || rise < minStep)) minStep = rise;
  lastPts += rise;  // modulo 2^64, which the 33-bit differences ignore
  if (ptsDifference(maxPts, lastPts) > 0) maxPts = lastPts;
  // Reordering reaches back a few pictures; a stamp far before the start is
  // a break in the clock, not an earlier picture.
  if (ptsDifference(startPts, lastPts) < 0 && ptsDifference(firstPts, lastPts) >= -kReorderReach) startPts = lastPts;
  bytesAtLast = bytes + unitOffset;
}

std::uint64_t StreamTiming::endPts(bool video) const {
  const std::int64_t span = ptsDifference(firstPts, lastPts);
  if (video || bytesAtLast <= bytesAtFirst || span <= 0) return maxPts + minStep;
  const double ticksPerByte = static_cast<double>(span) / static_cast<double>(bytesAtLast - bytesAtFirst);
  return lastPts + static_cast<std::uint64_t>(static_cast<double>(bytes - bytesAtLast) * ticksPerByte + 0.5);
}

MediaTime StreamTiming::start() const {
  return pictures.known ? pictures.start : MediaTime::fromTicks(ptsDifference(firstPts, startPts));
}

MediaTime StreamTiming::end(bool video) const {
  return video && pictures.known ? pictures.end : MediaTime::fromTicks(ptsDifference(firstPts, endPts(video)));
}

}  // namespace kx
