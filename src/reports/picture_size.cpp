#include "reports/picture_size.h"

#include <algorithm>
#include <array>

namespace kx {

namespace {

// The bytes after the first start code 00 00 01 `code` that has `count` of them.
std::optional<std::span<const std::uint8_t>> afterStartCode(std::span<const std::uint8_t> run, std::uint8_t code,
                                                            std::size_t count) {
  const std::array<std::uint8_t, 4> startCode{0, 0, 1, code};
  const auto at = std::search(run.begin(), run.end(), startCode.begin(), startCode.end());
  if (run.end() - at < static_cast<std::ptrdiff_t>(startCode.size() + count)) return std::nullopt;
  return run.subspan(static_cast<std::size_t>(at - run.begin()) + startCode.size(), count);
}

constexpr std::uint8_t kMpeg2SequenceHeader = 0xB3, kVc1SequenceHeader = 0x0F;

// horizontal_size_value 12 bits, vertical_size_value 12 bits.
std::optional<PictureSize> mpeg2Size(std::span<const std::uint8_t> run) {
  const auto b = afterStartCode(run, kMpeg2SequenceHeader, 3);
  if (!b) return std::nullopt;
  const auto& h = *b;
  return PictureSize{static_cast<std::uint16_t>(h[0] << 4 | h[1] >> 4), static_cast<std::uint16_t>((h[1] & 15) << 8 | h[2])};
}

// Advanced profile: 16 bits of profile, level and rates, then
// MAX_CODED_WIDTH and MAX_CODED_HEIGHT, 12 bits each, in steps of 2 from 2.
std::optional<PictureSize> vc1Size(std::span<const std::uint8_t> run) {
  const auto b = afterStartCode(run, kVc1SequenceHeader, 5);
  if (!b) return std::nullopt;
  const auto& h = *b;
  const auto width = static_cast<std::uint16_t>((h[2] << 4 | h[3] >> 4) * 2 + 2);
  const auto height = static_cast<std::uint16_t>(((h[3] & 15) << 8 | h[4]) * 2 + 2);
  return PictureSize{width, height};
}

using SizeReader = std::optional<PictureSize> (*)(std::span<const std::uint8_t>);
// By VideoType: MPEG-2, H.264, VC-1.
constexpr std::array<SizeReader, 3> kSizeReaders{mpeg2Size, nullptr, vc1Size};

}  // namespace

std::optional<PictureSize> sequencePictureSize(VideoType type, std::span<const std::uint8_t> run) {
  const SizeReader read = kSizeReaders[static_cast<std::size_t>(type)];
  return read ? read(run) : std::nullopt;
}

}  // namespace kx
