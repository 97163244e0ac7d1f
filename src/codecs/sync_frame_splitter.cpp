#include "codecs/sync_frame_splitter.h"

#include <algorithm>

namespace kx {

std::optional<MediaTime> samplesTime(std::uint32_t samples, std::uint32_t rate) {
  if (rate == 0) return std::nullopt;
  return MediaTime::fromPeriods(samples, 1, rate);
}

void SyncFrameSplitter::feed(std::span<const std::uint8_t> run, std::optional<std::uint64_t> pts,
                             const FrameSink& sink) {
  if (pts) keepStamp(base_ + held_.size(), *pts);
  held_.insert(held_.end(), run.begin(), run.end());
  split(sink, false);
  // Only the frame being gathered and what follows it stay.
  const std::size_t keep = frame_ ? frameStart_ : next_;
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(keep));
  base_ += keep;
  next_ -= keep;
  frameStart_ -= std::min(frameStart_, keep);
}

void SyncFrameSplitter::finish(const FrameSink& sink) {
  split(sink, true);
  give(sink);
  base_ += held_.size();
  held_.clear();
  next_ = 0;
  inSync_ = false;
  stampCount_ = 0;
}

void SyncFrameSplitter::split(const FrameSink& sink, bool ending) {
  while (next_ < held_.size()) {
    const std::span<const std::uint8_t> rest = std::span(held_).subspan(next_);
    if (!ending && rest.size() < headerBytes_) return;
    const SyncUnit unit = readUnit(rest.first(std::min(rest.size(), headerBytes_)));
    switch (judge(unit, ending)) {
      case Verdict::Wait: return;
      case Verdict::CutOff:
        // The stream ends inside the unit: a frame it would belong to is
        // not all there either.
        if (unit.extension && frame_ && !frameOfExtensions_) frame_.reset();
        give(sink);
        next_ = held_.size();
        return;
      case Verdict::Skip:
        give(sink);
        inSync_ = false;
        ++next_;
        break;
      case Verdict::Take:
        if (!unit.extension || !frame_ || frameOfExtensions_) {
          give(sink);
          open(unit);
        }
        next_ += unit.bytes;
        inSync_ = true;
        break;
    }
  }
}

// A unit right after the last one taken is taken on its header; one found
// after damage only when another unit opens where its length ends.
SyncFrameSplitter::Verdict SyncFrameSplitter::judge(const SyncUnit& unit, bool ending) {
  if (unit.bytes == 0 || (!inSync_ && !unit.findable)) return Verdict::Skip;
  const std::size_t available = held_.size() - next_;
  // At the end a unit that the stream cuts off is one only if it follows the
  // last: a header found by searching may be noise with any length.
  if (available < unit.bytes) return !ending ? Verdict::Wait : inSync_ ? Verdict::CutOff : Verdict::Skip;
  if (inSync_) return Verdict::Take;
  const std::span<const std::uint8_t> after = std::span(held_).subspan(next_ + unit.bytes);
  if (after.size() < headerBytes_) return ending ? Verdict::Take : Verdict::Wait;
  return readUnit(after.first(headerBytes_)).bytes != 0 ? Verdict::Take : Verdict::Skip;
}

void SyncFrameSplitter::open(const SyncUnit& unit) {
  frame_ = Frame{.bytes = {}, .pts = claimStamp(base_ + next_), .duration = unit.duration, .key = unit.key};
  frameOfExtensions_ = unit.extension;
  frameStart_ = next_;
}

void SyncFrameSplitter::give(const FrameSink& sink) {
  if (!frame_) return;
  frame_->bytes = std::span(held_).subspan(frameStart_, next_ - frameStart_);
  sink(*frame_);
  frame_.reset();
}

void SyncFrameSplitter::keepStamp(std::uint64_t at, std::uint64_t pts) {
  if (stampCount_ == stamps_.size()) {
    std::shift_left(stamps_.begin(), stamps_.end(), 1);
    --stampCount_;
  }
  stamps_[stampCount_++] = {at, pts};
}

// A packet's stamp is the first frame's that begins in it: the frame at `at`
// takes the latest stamp at or before it, and those before that one had no
// frame begin in their packets.
std::optional<std::uint64_t> SyncFrameSplitter::claimStamp(std::uint64_t at) {
  std::size_t passed = 0;
  while (passed < stampCount_ && stamps_[passed].at <= at) ++passed;
  if (passed == 0) return std::nullopt;
  const std::uint64_t pts = stamps_[passed - 1].pts;
  std::shift_left(stamps_.begin(), stamps_.end(), static_cast<std::ptrdiff_t>(passed));
  stampCount_ -= passed;
  return pts;
}

}  // namespace kx
