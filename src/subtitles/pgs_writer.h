#pragma once
// Writes captions as a PGS stream (HDMV presentation graphics, ".sup"):
// segments of
//
//   50 47 ("PG") | PTS (4) | DTS (4, zero) | type (1) | payload size (2) | payload
//
// A caption is one display set at its start (PCS epoch start, WDS, PDS, ODS
// in as many fragments as its size needs, END), a palette update for each
// change of its colours (PCS with the palette-only flag, PDS, END), and an
// empty one at its end (PCS without objects, WDS, END). Each caption starts an epoch of its own,
// so every display set stands alone.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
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
  // or the next caption's start, whichever comes first, its colours changed
  // at each of `changes` (same clock) before then by a palette update; before
  // it, what the previous caption still had to show. `start` must not be
  // before the previous caption's. The caption must lie inside the video.
  // Segments keep the low 32 bits of each time, as PGS has no more.
  void show(const SubpictureBitmap& caption, std::int64_t start, std::optional<std::int64_t> end,
            std::span<const PaletteChange> changes, std::vector<std::uint8_t>& out);
  std::uint16_t videoWidth() const { return videoWidth_; }
  std::uint16_t videoHeight() const { return videoHeight_; }

  // Appends the rest of the last caption: its end, or `end` (the end of the
  // video) for one without an end of its own when that comes after it.
  void finish(std::optional<std::int64_t> end, std::vector<std::uint8_t>& out);

 private:
  void segment(std::vector<std::uint8_t>& out, std::int64_t pts, std::uint8_t type, std::size_t size);
  void composition(std::vector<std::uint8_t>& out, std::int64_t pts, bool object, std::uint8_t state, bool paletteOnly);
  void window(std::vector<std::uint8_t>& out, std::int64_t pts);
  void palette(std::vector<std::uint8_t>& out, std::int64_t pts, const Palette& colours);
  void objects(std::vector<std::uint8_t>& out, std::int64_t pts, const SubpictureBitmap& caption);
  void clear(std::vector<std::uint8_t>& out, std::int64_t pts);
  // What the shown caption has left before `until`: palette updates, its end.
  void closeShown(std::int64_t until, std::vector<std::uint8_t>& out);
  void chooseIndices(const SubpictureBitmap& caption);
  void encodeRuns(const SubpictureBitmap& caption);

  std::uint16_t videoWidth_, videoHeight_;
  std::uint16_t composition_ = 0;  // number of the next display set
  std::uint16_t windowX_ = 0, windowY_ = 0, windowWidth_ = 0, windowHeight_ = 0;
  bool forced_ = false;          // the shown caption's
  std::uint16_t colours_ = 256;  // the shown caption's
  std::uint8_t paletteVersion_ = 0;
  bool showing_ = false;
  std::int64_t shownStart_ = 0;
  std::optional<std::int64_t> pendingEnd_;
  std::vector<PaletteChange> pendingChanges_;
  std::array<std::uint8_t, 256> indexOf_{};  // the PGS index of each caption index
  std::optional<std::uint8_t> movedTo_;      // the free entry that took entry 255's colour
  std::vector<std::uint8_t> runs_;           // the object's run-length code, reused
};

}  // namespace kx
