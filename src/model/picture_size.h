#pragma once
#include <cstdint>

namespace kx {

// A video's picture in pixels, as its sequence header gives it; 0x0 while
// none was read.
struct PictureSize {
  std::uint16_t width = 0, height = 0;
  bool known() const { return width != 0 && height != 0; }
  bool operator==(const PictureSize&) const = default;
};

// What HD DVD video has, for sub-pictures when no video tells.
inline constexpr PictureSize kHdPicture{1920, 1080};

}  // namespace kx
