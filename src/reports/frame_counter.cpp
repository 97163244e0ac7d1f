#include "reports/frame_counter.h"

#include <cstring>

namespace kx {

std::uint32_t pictureStartCode(VideoType type) {
  static constexpr std::uint32_t kCodes[] = {0x00000100, 0x00000109, 0x0000010D};
  return kCodes[static_cast<int>(type)];
}

std::int32_t countStartCodes(const std::uint8_t* data, std::int32_t length, std::uint8_t codeByte) {
  // The 32-bit window of the last four bytes holds 00 00 01 xx exactly when a
  // 0x01 byte is followed by xx and preceded by two zero bytes, bytes before
  // the run counting as zero (the window starts at zero). So only the 0x01
  // bytes need a look, and memchr finds them a vector at a time.
  std::int32_t found = 0;
  const std::uint8_t* const end = data + length;
  for (const std::uint8_t* p = data; end - p >= 2; ++p) {
    p = static_cast<const std::uint8_t*>(std::memchr(p, 0x01, static_cast<std::size_t>(end - p - 1)));
    if (p == nullptr) break;
    const auto index = p - data;
    found += p[1] == codeByte && (index < 1 || p[-1] == 0) && (index < 2 || p[-2] == 0);
  }
  return found;
}

void CountFrames(const std::uint8_t* buffer, std::int32_t start, std::int32_t length, std::int32_t slot,
                 VideoType type, std::array<std::int32_t, 2>& counts) {
  if (length <= 0 || slot < 0 || slot > 1) return;
  counts[static_cast<std::size_t>(slot)] +=
      countStartCodes(buffer + start, length, static_cast<std::uint8_t>(pictureStartCode(type)));
}

}  // namespace kx
