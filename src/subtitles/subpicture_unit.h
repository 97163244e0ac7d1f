#pragma once
// Decodes one HD DVD (or DVD) sub-picture unit into a bitmap: the unit's
// header, its display control sequences, and the run-length coded fields.
//
//   classic layout: size (2) | first control sequence (2) | pixel data ...
//   HD layout:      00 00 | size (4) | first control sequence (4) | pixel data ...
//
// All offsets count from the unit's first byte; everything is big-endian.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "subtitles/subpicture.h"

namespace kx {

// Why a unit gives no picture.
enum class UnitFault : std::uint8_t {
  None,
  Truncated,         // fewer bytes than its header needs or its size says
  ControlOutside,    // a control sequence offset points outside the unit
  ControlNeverEnds,  // a control sequence reaches the unit's end without its end command
  NoArea,            // no area command, or an area that ends before it begins
  NoPixels,          // no field offsets, or offsets outside the unit
  RunOverrunsLine,   // a run goes past the end of its line
  PixelsEndEarly,    // the coded pixels end before the picture does
};

// The reason as the log gives it.
std::string_view unitFaultText(UnitFault fault);

inline constexpr std::uint32_t kClassicHeaderSize = 4;
inline constexpr std::uint32_t kHdHeaderSize = 10;
// A unit's control sequence dates count in steps of 1024 ticks of 90 kHz.
inline constexpr std::uint32_t kDateTicks = 1024;

// Larger than any picture of 4096 x 4096 8-bit runs could need: a size
// beyond it is noise.
inline constexpr std::uint32_t kMaxUnitSize = 16 * 1024 * 1024;

// The size a unit's first bytes announce: 2 bytes tell the layout, the HD
// layout needs 6. Returns nothing while too few bytes are there.
std::optional<std::uint32_t> announcedUnitSize(std::span<const std::uint8_t> head);
// Whether an announced size can be a unit's whose first bytes are `head`.
bool possibleUnitSize(std::span<const std::uint8_t> head, std::uint32_t size);
// Whether `head` opens with a whole unit header that holds: a possible size
// and a first control sequence that lies inside it. A stream gives no other
// sign of where a unit begins.
bool looksLikeUnitHeader(std::span<const std::uint8_t> head);

struct DecodedUnit {
  SubpictureBitmap bitmap;
  bool eightBit = false;                       // coded with 8-bit colours (command 0x85)
  std::uint32_t startDelay = 0;                // 90 kHz ticks after the unit's time stamp
  std::optional<std::uint32_t> endDelay;       // none: shown until the next caption
  std::optional<std::uint8_t> unknownCommand;  // the first one met; its sequence's rest was passed over
  // Colours that later control sequences set (a fade): `time` in 90 kHz
  // ticks after the unit's time stamp.
  std::vector<PaletteChange> paletteChanges;
};

// Decodes `unit` (exactly one unit's bytes) into `out`, reusing its pixel
// buffer. A 2-bit unit carries no colours of its own: its four pixel codes
// get the default colours below, with the unit's contrast as alpha.
UnitFault decodeUnit(std::span<const std::uint8_t> unit, DecodedUnit& out);

// Background, pattern, first and second emphasis of a 2-bit picture: black,
// white text, a black edge and a grey one (Y, Cr, Cb).
inline constexpr std::array<PaletteEntry, 4> kTwoBitColours{{
    {16, 128, 128, 0},
    {235, 128, 128, 0},
    {16, 128, 128, 0},
    {126, 128, 128, 0},
}};

}  // namespace kx
