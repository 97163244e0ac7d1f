/*
 * Checks the decoder of subpicture units against units made by the fixture encoder, in the 8-bit
 * and 2-bit forms and in both layouts. Whole pictures must come back with the same pixels,
 * palette, area and delays. Damaged units are made by overwriting bytes of a valid one at computed
 * positions, so those tests depend on the encoder's exact layout and assert the command bytes they
 * rely on first.
 */
#include "subtitles/subpicture_unit.h"

#include <gtest/gtest.h>

#include "fixtures/subpicture_encoder.h"

namespace kx {
namespace {

using fixtures::Bytes;
using fixtures::UnitPicture;

struct PictureCase {
  const char* name;
  std::uint16_t width, height;
  bool eightBit, hdLayout, forced;
};

// The sizes aim at field and line edges: 41 lines split into 21 top and 20 bottom ones, and a
// single line leaves the bottom field empty.
constexpr PictureCase kPictures[] = {
    {"8-bit HD, odd size", 301, 41, true, true, false},
    {"8-bit HD, forced", 720, 96, true, true, true},
    {"8-bit classic layout", 200, 30, true, false, false},
    {"2-bit HD", 301, 41, false, true, false},
    {"2-bit classic, as on a DVD", 511, 57, false, false, true},
    {"one line", 64, 1, true, true, false},
    {"one column", 1, 9, false, true, false},
};

UnitPicture pictureFor(const PictureCase& c) {
  UnitPicture p = fixtures::greyPicture(c.width, c.height);
  p.eightBit = c.eightBit;
  p.hdLayout = c.hdLayout;
  p.forced = c.forced;
  // Must match the depth chosen above, since a 2-bit unit can not carry indexes over 3.
  p.pixels = fixtures::patternedPixels(c.width, c.height, c.eightBit);
  // Transparency only matters to the 8-bit cases and contrast only to the 2-bit ones. Both are set
  // throughout, and the test checks the one that applies.
  p.transparency[7] = 0x40;
  p.contrast = {0, 15, 8, 3};
  p.startDate = 45;
  return p;
}

TEST(SubpictureUnit, DecodesWhatTheEncoderMadeToTheSameBitmap) {
  for (const auto& c : kPictures) {
    SCOPED_TRACE(c.name);
    const UnitPicture p = pictureFor(c);
    DecodedUnit out;
    ASSERT_EQ(decodeUnit(fixtures::encodeUnit(p), out), UnitFault::None);
    const SubpictureBitmap& b = out.bitmap;
    EXPECT_EQ(std::vector<int>({b.x, b.y, b.width, b.height}), std::vector<int>({p.x, p.y, p.width, p.height}));
    EXPECT_EQ(b.pixels, p.pixels);
    EXPECT_EQ(out.eightBit, c.eightBit);
    EXPECT_EQ(b.forced, c.forced);
    // Dates count units of 1024 ticks: a start date of 45 gives 46080.
    EXPECT_EQ(out.startDelay, 45u * 1024);
    EXPECT_EQ(out.endDelay, 176u * 1024);
    if (c.eightBit) {
      EXPECT_EQ(b.colours, 256);
      for (std::size_t i = 0; i < 256; ++i)
        EXPECT_EQ(b.palette[i], (PaletteEntry{p.colours[i][0], p.colours[i][1], p.colours[i][2],
                                              static_cast<std::uint8_t>(255 - p.transparency[i])}))
            << i;
    } else {
      EXPECT_EQ(b.colours, 4);
      for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(b.palette[i].y, kTwoBitColours[i].y);
        // Contrast has 4 bits, and 17 stretches 0 to 15 over 0 to 255: the 8 set for entry 2
        // becomes 136.
        EXPECT_EQ(b.palette[i].alpha, p.contrast[i] * 17);
      }
    }
  }
}

TEST(SubpictureUnit, UnitWithoutStopIsShownUntilTheNextOne) {
  UnitPicture p = fixtures::greyPicture(20, 4);
  p.stopDate.reset();
  DecodedUnit out;
  ASSERT_EQ(decodeUnit(fixtures::encodeUnit(p), out), UnitFault::None);
  // An empty delay, not 0, stands for a missing stop.
  EXPECT_FALSE(out.endDelay);
}

TEST(SubpictureUnit, UnitOver64KiBDecodes) {
  UnitPicture p = fixtures::greyPicture(1000, 200);
  // Noise that hardly compresses pushes the unit past what a 16-bit size can state. The cast keeps
  // the low byte, so all indexes up to 255 may occur: pixel 1 is 324027 % 256 = 187.
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  const Bytes unit = fixtures::encodeUnit(p);
  ASSERT_GT(unit.size(), 65536u);
  DecodedUnit out;
  ASSERT_EQ(decodeUnit(unit, out), UnitFault::None);
  EXPECT_EQ(out.bitmap.pixels, p.pixels);
}

// A 4x2 8-bit unit, laid out as the encoder does:
//   0  00 00 | size (4) | 00 00 00 0C (first control sequence)
//   10 top field, 11 bottom field (one byte each: a run to the line's end)
//   12 date (2) | next (4) | 01 | 85 area (6) | 86 offsets (8) | FF
Bytes smallUnit() {
  UnitPicture p = fixtures::greyPicture(4, 2);
  p.x = p.y = 0;
  p.pixels.assign(8, 0);
  return fixtures::encodeUnit(p);
}

TEST(SubpictureUnit, DamagedUnitsGiveTheirFault) {
  const Bytes good = smallUnit();
  DecodedUnit out;
  ASSERT_EQ(decodeUnit(good, out), UnitFault::None);
  // Skips the date and next offset (6), a command with 256 colours of 3 bytes, one with 256
  // transparencies, the one-byte 01 and the 85 itself. That makes 1046, the first byte of the
  // area.
  const std::size_t dcsq = 12, area = dcsq + 6 + 1 + 768 + 1 + 256 + 1 + 1;
  ASSERT_EQ(good[area - 1], 0x85);
  const std::size_t offsets = area + 6 + 1;
  ASSERT_EQ(good[offsets - 1], 0x86);

  const std::size_t last = good.size() - 1;  // the second sequence's end command
  struct Damage {
    const char* name;
    std::size_t at;
    Bytes bytes;
    UnitFault fault;
  };
  // Offsets are big-endian, so one byte is enough to move them: 0x10 at 7 turns 0x0000000C into
  // 0x0010000C, and 0x40 at offsets + 2 turns the top field's 10 into 0x400A. The area packs
  // 12-bit values, so 0x10 in its first byte puts the left edge at 256, beyond a picture 4 wide.
  const Damage damages[] = {
      {"control offset past the end", 7, {0x10}, UnitFault::ControlOutside},
      {"control offset inside the header", 9, {0x02}, UnitFault::ControlOutside},
      {"end command missing", last, {0x01}, UnitFault::ControlNeverEnds},
      {"area ends before it begins", area, {0x10}, UnitFault::NoArea},
      {"area command gone", area - 1, {0x01}, UnitFault::NoArea},
      {"top field past the end", offsets + 2, {0x40}, UnitFault::NoPixels},
      {"a run of 9 on a line of 4", 10, {0x87}, UnitFault::RunOverrunsLine},
      {"bottom field on the last byte",
       offsets + 6,
       {static_cast<std::uint8_t>(last >> 8), static_cast<std::uint8_t>(last)},
       UnitFault::PixelsEndEarly},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    // A fresh copy each time, so that one damage does not add to the next.
    Bytes unit = good;
    std::copy(d.bytes.begin(), d.bytes.end(), unit.begin() + static_cast<std::ptrdiff_t>(d.at));
    EXPECT_EQ(decodeUnit(unit, out), d.fault);
  }
  // The header still announces the full size, one byte more than is given.
  EXPECT_EQ(decodeUnit(std::span(good).first(good.size() - 1), out), UnitFault::Truncated);
  // Two leading zeros announce the long header, whose 32-bit size would need 6 bytes.
  EXPECT_EQ(decodeUnit(Bytes{0, 0, 0}, out), UnitFault::Truncated);
  EXPECT_EQ(unitFaultText(UnitFault::RunOverrunsLine), "a run overruns its line");
}

TEST(SubpictureUnit, UnknownCommandEndsItsSequenceOnly) {
  Bytes unit = smallUnit();
  // The second sequence's stop command becomes 0x87: the picture stays, the
  // stop is lost.
  const std::size_t stop = unit.size() - 2;
  ASSERT_EQ(unit[stop], 0x02);
  unit[stop] = 0x87;
  DecodedUnit out;
  ASSERT_EQ(decodeUnit(unit, out), UnitFault::None);
  // The decoder still returns None, so this field is the only sign that a command was not
  // understood.
  EXPECT_EQ(out.unknownCommand, 0x87);
  EXPECT_FALSE(out.endDelay);
}

TEST(SubpictureUnit, AnnouncedSizeByLayout) {
  EXPECT_EQ(announcedUnitSize(Bytes{0x12}), std::nullopt);
  EXPECT_EQ(announcedUnitSize(Bytes{0x12, 0x34}), 0x1234u);
  // A first word of 0 means that a 32-bit size follows. Four bytes hold just half of it, so there
  // is no answer yet, while the six below give 0x00010002.
  EXPECT_EQ(announcedUnitSize(Bytes{0, 0, 0, 1}), std::nullopt);
  EXPECT_EQ(announcedUnitSize(Bytes{0, 0, 0, 1, 0, 2}), 0x10002u);
}

}  // namespace
}  // namespace kx
