#pragma once
// A sub-picture as the decoder leaves it and the PGS writer takes it.
#include <array>
#include <cstdint>
#include <vector>

namespace kx {

// One colour as HD DVD units and PGS both carry it: Y, Cr, Cb (video range),
// and alpha from 0 (transparent) to 255 (opaque).
struct PaletteEntry {
  std::uint8_t y = 16, cr = 128, cb = 128, alpha = 0;
  bool operator==(const PaletteEntry&) const = default;
};

using Palette = std::array<PaletteEntry, 256>;

// The colours a picture takes from `time` (90 kHz) on, its pixels kept.
struct PaletteChange {
  std::int64_t time = 0;
  Palette palette{};
};

// A picture of palette indices placed on the video picture.
struct SubpictureBitmap {
  std::uint16_t x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width x height, top row first
  Palette palette{};
  std::uint16_t colours = 256;  // entries that mean something: 256, or 4 for a 2-bit picture
  bool forced = false;          // shown even when subtitles are off
};

}  // namespace kx
