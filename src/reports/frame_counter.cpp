#include "reports/frame_counter.h"

namespace kx {

std::uint32_t pictureStartCode(VideoType type) {
  static constexpr std::uint32_t kCodes[] = {0x00000100, 0x00000109, 0x0000010D};
  return kCodes[static_cast<int>(type)];
}

void CountFrames(const std::uint8_t* buffer, std::int32_t start, std::int32_t length, std::int32_t slot,
                 VideoType type, std::array<std::int32_t, 2>& counts) {
  if (length <= 0 || slot < 0 || slot > 1) return;
  const std::uint32_t code = pictureStartCode(type);
  std::uint32_t window = 0;
  std::int32_t found = 0;
  for (const std::uint8_t* p = buffer + start, *end = p + length; p != end; ++p) {
    window = (window << 8) | *p;
    found += window == code;
  }
  counts[static_cast<std::size_t>(slot)] += found;
}

}  // namespace kx
