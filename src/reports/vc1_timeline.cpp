// VC-1: the B pictures that follow an I or P picture in the stream are
// shown before it, a frame each.
#include "codecs/vc1_headers.h"
#include "reports/picture_timeline.h"

namespace kx {

namespace {

// The bytes of a sequence header read: enough for its frame rate after the
// longest display extension. A frame's type is in its first byte.
constexpr std::size_t kSequenceBytes = 16, kFrameBytes = 1;

class Vc1Timeline : public PictureTimeline {
 public:
  std::size_t wanted(std::uint8_t code) const override {
    return code == vc1::kFrameCode ? kFrameBytes : code == vc1::kSequenceCode ? kSequenceBytes : 0;
  }
  void begin(std::uint8_t) override {}
  void header(std::uint8_t code, std::span<const std::uint8_t> bytes, std::optional<MediaTime> stamp) override;
  std::optional<Span> shown() const override;
  std::int64_t frames() const override { return frames_; }

 private:
  void picture(bool reference, std::optional<MediaTime> stamp);

  std::optional<MediaTime> period_;  // of one frame
  bool interlaced_ = false;          // pictures say how they are coded
  // Frames in display order so far.
  std::int64_t frames_ = 0;
  // The display index of the last I or P picture, shown after the B
  // pictures that follow it.
  std::int64_t anchorIndex_ = -1;
  // The stamp of that I or P picture until the B pictures after it tell
  // where it is shown.
  std::optional<MediaTime> pendingAnchor_;
  // When the first picture is shown.
  std::optional<MediaTime> origin_;
};

void Vc1Timeline::header(std::uint8_t code, std::span<const std::uint8_t> bytes, std::optional<MediaTime> stamp) {
  if (code == vc1::kSequenceCode) {
    const auto sequence = vc1::parseSequenceHeader(bytes);
    interlaced_ = sequence && sequence->interlace;
    if (const auto rate = sequence ? sequence->frameRate() : std::nullopt) period_ = rate->period();
  } else if (code == vc1::kFrameCode && bytes.size() == kFrameBytes) {
    picture(vc1::parseFrameHeader(bytes, interlaced_)->reference(), stamp);
  }
}

// One picture, in stream order. A B picture takes the place of the I or P
// picture before it, which moves one on; an I or P picture waits for the B
// pictures after it. A stamped I or P picture is placed when the next one
// comes.
void Vc1Timeline::picture(bool reference, std::optional<MediaTime> stamp) {
  std::int64_t shownAt = frames_;
  if (!reference && anchorIndex_ >= 0) shownAt = anchorIndex_++;
  if (reference) {
    if (pendingAnchor_ && !origin_ && period_) origin_ = *pendingAnchor_ - *period_ * anchorIndex_;
    pendingAnchor_.reset();
    anchorIndex_ = frames_;
  }
  ++frames_;
  if (!stamp) return;
  if (reference) {
    pendingAnchor_ = stamp;
    return;
  }
  if (!origin_ && period_) origin_ = *stamp - *period_ * shownAt;
}

std::optional<PictureTimeline::Span> Vc1Timeline::shown() const {
  std::optional<MediaTime> origin = origin_;
  // A stream whose only stamped picture is its last I or P picture.
  if (!origin && pendingAnchor_ && period_) origin = *pendingAnchor_ - *period_ * anchorIndex_;
  if (!origin || !period_ || frames_ == 0) return std::nullopt;
  return Span{*origin, *origin + *period_ * frames_};
}

}  // namespace

std::unique_ptr<PictureTimeline> makeVc1Timeline() { return std::make_unique<Vc1Timeline>(); }

}  // namespace kx
