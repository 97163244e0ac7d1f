#include "scan/video_entry.h"

#include <utility>

namespace kx {

namespace {

constexpr std::uint8_t kMpeg2SequenceHeader = 0xB3, kMpeg2Picture = 0x00;
constexpr std::uint8_t kVc1SequenceHeader = 0x0F, kVc1Frame = 0x0D;
// H.264 nal_unit_type: the low five bits of the byte after the start code.
constexpr std::uint8_t kH264Delimiter = 9, kH264SequenceParameters = 7;

}  // namespace

VideoEntry::Found VideoEntry::find(std::span<const std::uint8_t> run, VideoType type) {
  const bool h264 = type == VideoType::H264;
  const std::uint8_t entry = type == VideoType::Vc1 ? kVc1SequenceHeader : kMpeg2SequenceHeader;
  const std::uint8_t picture = type == VideoType::Vc1 ? kVc1Frame : kMpeg2Picture;
  const std::uint64_t runStart = seen_;
  Found result;
  for (std::size_t i = 0; i < run.size(); ++i, ++seen_) {
    latest_[seen_ % kHeld] = run[i];
    recent_ = (recent_ << 8) | run[i];
    if ((recent_ >> 8) != 0x000001) continue;
    const auto code = static_cast<std::uint8_t>(recent_);
    std::uint64_t begins = seen_ - 3;
    if (h264) {
      // A picture's access unit begins at its delimiter: one that is not
      // followed by the entry's parameter set began a picture.
      const std::uint8_t unitType = code & 0x1F;
      const bool delimiterBefore = std::exchange(delimiter_, unitType == kH264Delimiter);
      if (unitType != kH264SequenceParameters || (code & 0x80) != 0) {
        if (delimiterBefore && delimiterAt_ >= runStart) result.pictureBefore = true;
        if (delimiter_) delimiterAt_ = begins;
        continue;
      }
      // A delimiter too far back to hand over is left out with what came
      // before it: mkvmerge needs none.
      if (delimiterBefore && (delimiterAt_ >= runStart || seen_ - delimiterAt_ < kHeld)) begins = delimiterAt_;
    } else {
      if (code == picture) result.pictureBefore = true;
      if (code != entry) continue;
    }
    open_ = result.found = true;
    if (begins >= runStart) {
      result.offset = static_cast<std::size_t>(begins - runStart);
    } else {
      result.carried = static_cast<std::size_t>(runStart - begins);
      for (std::size_t k = 0; k < result.carried; ++k) carried_[k] = latest_[(begins + k) % kHeld];
    }
    return result;
  }
  return result;
}

}  // namespace kx
