#pragma once
// Writes captions as a PGS stream (HDMV presentation graphics, ".sup"):
// segments of
//
//   50 47 ("PG") | PTS (4) | DTS (4, zero) | type (1) | payload size (2) | payload
//
// A caption is one display set at its start (PCS epoch start, WDS, PDS, ODS
// in as many fragments as its size needs, END) and an empty one at its end
// (PCS without objects, WDS, END). Each caption starts an epoch of its own,
// so every display set stands alone.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "subtitles/subpicture.h"

namespace kx {

inline constexpr std::uint8_t kPgsPalette = 0x14, kPgsObject = 0x15, kPgsComposition = 0x16, kPgsWindow = 0x17,
                              kPgsEnd = 0x80;
inline constexpr std::uint8_t kPgsEpochStart = 0x80;
inline constexpr std::uint8_t kPgsForcedObject = 0x40;
// PGS keeps its last palette entry transparent.
inline constexpr std::uint8_t kPgsTransparentEntry = 255;

class PgsWriter {
 public:
  PgsWriter(std::uint16_t videoWidth, std::uint16_t videoHeight) : videoWidth_(videoWidth), videoHeight_(videoHeight) {}

  // Appends to `out` what shows `caption` from `start` (90 kHz) until `end`
  // or the next caption's start, whichever comes first; before it, the
  // previous caption's end when that comes earlier. `start` must not be
  // before the previous caption's. The caption must lie inside the video.
  void show(const SubpictureBitmap& caption, std::uint32_t start, std::optional<std::uint32_t> end,
            std::vector<std::uint8_t>& out);
  std::uint16_t videoWidth() const { return videoWidth_; }
  std::uint16_t videoHeight() const { return videoHeight_; }

  // Appends the last caption's end, if it has one.
  void finish(std::vector<std::uint8_t>& out);

 private:
  void segment(std::vector<std::uint8_t>& out, std::uint32_t pts, std::uint8_t type, std::size_t size);
  void composition(std::vector<std::uint8_t>& out, std::uint32_t pts, const SubpictureBitmap* caption);
  void window(std::vector<std::uint8_t>& out, std::uint32_t pts);
  void palette(std::vector<std::uint8_t>& out, std::uint32_t pts, const SubpictureBitmap& caption);
  void objects(std::vector<std::uint8_t>& out, std::uint32_t pts, const SubpictureBitmap& caption);
  void clear(std::vector<std::uint8_t>& out, std::uint32_t pts);
  void chooseIndices(const SubpictureBitmap& caption);
  void encodeRuns(const SubpictureBitmap& caption);

  std::uint16_t videoWidth_, videoHeight_;
  std::uint16_t composition_ = 0;  // number of the next display set
  std::uint16_t windowX_ = 0, windowY_ = 0, windowWidth_ = 0, windowHeight_ = 0;
  std::optional<std::uint32_t> pendingEnd_;
  std::array<std::uint8_t, 256> indexOf_{};  // the PGS index of each caption index
  std::optional<std::uint8_t> movedTo_;      // the free entry that took entry 255's colour
  std::vector<std::uint8_t> runs_;           // the object's run-length code, reused
};

}  // namespace kx
