/*
 * Reads back, with the fixture reader, the PGS stream that a PgsWriter makes from a decoded
 * subpicture. A test encodes a picture as a unit and decodes it again, so the writer gets a bitmap
 * just as the decoder hands it over. show() appends display sets to the caller's buffer, and the
 * set that clears a caption waits until the next show() or finish() settles whether it is needed.
 */
#include "subtitles/pgs_writer.h"

#include <gtest/gtest.h>

#include "fixtures/pgs_reader.h"
#include "fixtures/subpicture_encoder.h"
#include "subtitles/subpicture_unit.h"

namespace kx {
namespace {

using fixtures::Bytes;
using fixtures::PgsDisplaySet;

// A failed EXPECT does not stop the caller, so after a decoding fault the test goes on with
// whatever bitmap out holds.
SubpictureBitmap decoded(const fixtures::UnitPicture& p) {
  DecodedUnit out;
  EXPECT_EQ(decodeUnit(fixtures::encodeUnit(p), out), UnitFault::None);
  return out.bitmap;
}

// The colour each pixel shows, whatever index carries it.
std::vector<PaletteEntry> shown(const PgsDisplaySet& set) {
  std::vector<PaletteEntry> colours;
  // An index the stream gives no entry for counts as four zeros, so it only matches a pixel whose
  // colour is also all zeros.
  for (std::uint8_t i : set.pixels) colours.push_back(set.palette[i].value_or(PaletteEntry{0, 0, 0, 0}));
  return colours;
}
std::vector<PaletteEntry> shown(const SubpictureBitmap& b) {
  std::vector<PaletteEntry> colours;
  for (std::uint8_t i : b.pixels) colours.push_back(b.palette[i]);
  return colours;
}

TEST(PgsWriter, CaptionReadsBackAsItsBitmapAndPalette) {
  fixtures::UnitPicture p = fixtures::greyPicture(301, 41);
  p.transparency[9] = 0x80;
  p.forced = true;
  const SubpictureBitmap b = decoded(p);
  Bytes sup;
  PgsWriter w(1920, 1080);
  // The stop is the start plus a delay of 176 units of 1024 ticks: 90000 + 180224 = 270224.
  w.show(b, 90000, 270224, {}, sup);
  w.finish(std::nullopt, sup);

  const auto sets = fixtures::readPgs(sup);
  ASSERT_EQ(sets.size(), 2u);
  const PgsDisplaySet& s = sets[0];
  EXPECT_EQ(s.pts, 90000u);
  EXPECT_EQ(s.videoWidth, 1920);
  EXPECT_EQ(s.videoHeight, 1080);
  EXPECT_EQ(s.state, kPgsEpochStart);
  EXPECT_EQ(s.objects, 1);
  EXPECT_EQ(s.objectFlags, kPgsForcedObject);
  EXPECT_EQ(std::vector<int>({s.x, s.y, s.width, s.height}), std::vector<int>({795, 910, 301, 41}));
  EXPECT_EQ(std::vector<int>({s.windowX, s.windowY, s.windowWidth, s.windowHeight}),
            std::vector<int>({795, 910, 301, 41}));
  EXPECT_EQ(s.pixels, p.pixels);
  // Stops at 254 because the writer keeps entry 255 transparent. Transparency is turned into
  // alpha: 0x80 at entry 9 reads back as 255 - 128 = 127.
  for (std::size_t i = 0; i < 255; ++i)
    EXPECT_EQ(s.palette[i], (PaletteEntry{p.colours[i][0], p.colours[i][1], p.colours[i][2],
                                          static_cast<std::uint8_t>(255 - p.transparency[i])}))
        << i;
  ASSERT_TRUE(s.palette[255]);
  EXPECT_EQ(s.palette[255]->alpha, 0);

  const PgsDisplaySet& clear = sets[1];
  EXPECT_EQ(clear.pts, 270224u);
  EXPECT_EQ(clear.objects, 0);
  EXPECT_EQ(clear.state, 0);
  // The clearing set takes a composition number of its own, one after the caption's.
  EXPECT_EQ(clear.composition, s.composition + 1);
}

TEST(PgsWriter, TwoBitCaptionGetsItsFourColours) {
  fixtures::UnitPicture p = fixtures::greyPicture(97, 13);
  p.eightBit = false;
  // Patterned anew because two-bit pixels can only hold the indexes 0 to 3.
  p.pixels = fixtures::patternedPixels(97, 13, false);
  const SubpictureBitmap b = decoded(p);
  Bytes sup;
  PgsWriter w(1920, 1080);
  w.show(b, 0, std::nullopt, {}, sup);
  w.finish(std::nullopt, sup);
  const auto sets = fixtures::readPgs(sup);
  ASSERT_EQ(sets.size(), 1u);  // no stop: shown until the next caption
  EXPECT_EQ(sets[0].objectFlags, 0);
  EXPECT_EQ(shown(sets[0]), shown(b));
  // Four colours fill entries 0 to 3, and the writer defines no entry 4.
  EXPECT_FALSE(sets[0].palette[4]);
}

TEST(PgsWriter, LargeObjectIsFragmented) {
  fixtures::UnitPicture p = fixtures::greyPicture(1000, 200);
  // Noise leaves few runs to compress, so the object outgrows the 65535 bytes a segment's 16-bit
  // length allows. The remainder by 255 keeps index 255 out: pixel 1 is 324027 % 255 = 177.
  for (std::size_t i = 0; i < p.pixels.size(); ++i)
    p.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u >> 13) % 255);
  const SubpictureBitmap b = decoded(p);
  Bytes sup;
  PgsWriter w(1920, 1080);
  w.show(b, 0, 1000, {}, sup);
  const auto sets = fixtures::readPgs(sup);
  // Without finish() the clear due at 1000 is still pending, so only the caption's own set is
  // there.
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_GT(sets[0].objectFragments, 2);
  EXPECT_EQ(shown(sets[0]), shown(b));
}

// Entry 255 stays transparent: a visible colour there moves to an unused
// entry, or with every entry used, to the nearest colour.
TEST(PgsWriter, VisibleEntry255Moves) {
  for (const bool allUsed : {false, true}) {
    SCOPED_TRACE(allUsed ? "all 256 used" : "entries free");
    fixtures::UnitPicture p = fixtures::greyPicture(256, 2);
    // With all used, both rows run from 0 to 255, so pixel 255 holds index 255. Otherwise 7 and
    // 255 alternate and 254 entries are free.
    for (std::size_t i = 0; i < 512; ++i) p.pixels[i] = static_cast<std::uint8_t>(allUsed ? i : i % 2 ? 255 : 7);
    const SubpictureBitmap b = decoded(p);
    Bytes sup;
    PgsWriter w(1920, 1080);
    w.show(b, 0, 1000, {}, sup);
    const PgsDisplaySet s = fixtures::readPgs(sup).at(0);
    EXPECT_EQ(s.palette[255]->alpha, 0);
    EXPECT_EQ(std::count(s.pixels.begin(), s.pixels.end(), 255), 0);
    if (allUsed) {
      EXPECT_EQ(s.pixels[255], 254);  // the grey just below
    } else {
      EXPECT_EQ(shown(s), shown(b));
    }
  }
}

TEST(PgsWriter, OverlappingCaptionEndsWhereTheNextBegins) {
  const SubpictureBitmap b = decoded(fixtures::greyPicture(20, 4));
  Bytes sup;
  PgsWriter w(1920, 1080);
  w.show(b, 1000, 9000, {}, sup);  // overlaps the next: no clear of its own
  w.show(b, 5000, 6000, {}, sup);  // ends before the next: cleared
  w.show(b, 7000, std::nullopt, {}, sup);
  w.finish(std::nullopt, sup);
  std::vector<std::pair<std::uint32_t, int>> sets;
  for (const auto& s : fixtures::readPgs(sup)) sets.emplace_back(s.pts, s.objects);
  // Pairs of time and object count, where a count of 0 is a clear. The stop at 9000 lies past the
  // next start at 5000 and leaves no set, and the last caption has no stop to clear at.
  EXPECT_EQ(sets, (std::vector<std::pair<std::uint32_t, int>>{{1000, 1}, {5000, 1}, {6000, 0}, {7000, 1}}));
}

}  // namespace
}  // namespace kx
