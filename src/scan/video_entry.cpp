#include "scan/video_entry.h"

namespace kx {

namespace {

constexpr std::uint8_t kMpeg2SequenceHeader = 0xB3, kMpeg2Picture = 0x00;
constexpr std::uint8_t kVc1SequenceHeader = 0x0F, kVc1Frame = 0x0D;

constexpr std::array<std::uint8_t, 4> kMpeg2Entry = {0, 0, 1, kMpeg2SequenceHeader};
constexpr std::array<std::uint8_t, 4> kVc1Entry = {0, 0, 1, kVc1SequenceHeader};

}  // namespace

std::span<const std::uint8_t> VideoEntry::startCode(VideoType type) {
  return type == VideoType::Vc1 ? std::span(kVc1Entry) : std::span(kMpeg2Entry);
}

VideoEntry::Found VideoEntry::find(std::span<const std::uint8_t> run, VideoType type) {
  const std::uint8_t entry = startCode(type)[3];
  const std::uint8_t picture = type == VideoType::Vc1 ? kVc1Frame : kMpeg2Picture;
  Found result;
  for (std::size_t i = 0; i < run.size(); ++i) {
    recent_ = (recent_ << 8) | run[i];
    if ((recent_ >> 8) != 0x000001) continue;
    const auto code = static_cast<std::uint8_t>(recent_);
    if (code == picture) result.pictureBefore = true;
    if (code != entry) continue;
    open_ = result.found = true;
    result.offset = i >= 3 ? i - 3 : 0;
    result.carried = i >= 3 ? 0 : 3 - i;
    return result;
  }
  return result;
}

}  // namespace kx
