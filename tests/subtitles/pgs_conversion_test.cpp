/*
 * Encodes subpicture units, runs them through PgsConversion and reads the resulting .sup file back
 * as display sets, whose times, places, palettes and pixels are compared with the source pictures.
 * Most tests go through convert(), which stores the units as one record file; the last one cuts
 * them into packets and goes through PacketSpool and convertSpool instead. What the conversion
 * logs is checked as well, since a caption that is cut, skipped or left without an end has to be
 * reported. The output is read back only after finish(), which is also where the end of the video
 * is given.
 */
#include "subtitles/pgs_conversion.h"

#include "subtitles/packet_spool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/pgs_reader.h"
#include "fixtures/scratch_dir.h"
#include "fixtures/subpicture_encoder.h"

namespace kx {
namespace {

using fixtures::Bytes;
using fixtures::PgsDisplaySet;
using fixtures::TimedUnit;
using fixtures::UnitPicture;

// Copies each message, because the string_view need not outlast the call.
struct Lines : LogSink {
  void log(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

struct Converted {
  std::vector<PgsDisplaySet> sets;
  std::vector<std::string> log;
};

// The units as one record file, converted on `canvas`.
Converted convert(const std::vector<TimedUnit>& units, PictureSize canvas,
                  std::optional<std::int64_t> videoEnd = std::nullopt) {
  fixtures::ScratchDir dir;
  const std::string records = dir.write("s.sp", fixtures::spRecords(units));
  Lines log;
  PgsConversion conversion(dir.at("s.sup"), "Subpicture.00", log, canvas);
  conversion.add(records);
  // Without a video end, finish() gets an empty optional; only captions that have no end of their
  // own depend on it.
  conversion.finish(videoEnd ? std::optional(MediaTime::fromTicks(*videoEnd)) : std::nullopt);
  return {fixtures::readPgs(fixtures::readBytes(dir.at("s.sup"))), log.lines};
}

UnitPicture placed(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height) {
  UnitPicture p = fixtures::greyPicture(width, height);
  p.x = x, p.y = y;
  // Patterned pixels make a cut at the wrong row or column show up as wrong colours, which a plain
  // area would hide.
  p.pixels = fixtures::patternedPixels(width, height, true);
  return p;
}

// The composition is the video's size; a caption that reaches past it keeps
// what lies inside, where the unit puts it.
TEST(PgsConversion, CaptionsArePlacedOnTheVideosPicture) {
  // On 720x480, pastRight reaches column 740 and loses 20 of its 300 columns; pastBottom reaches
  // row 490 and loses 10 of its 30 rows. `outside` starts at column 720, one past the last, so
  // nothing of it is left.
  const UnitPicture inside = placed(100, 400, 300, 40), pastRight = placed(440, 300, 300, 40),
                    pastBottom = placed(10, 460, 50, 30), outside = placed(720, 10, 20, 4);
  const Converted c = convert({{1000, fixtures::encodeUnit(inside)},
                               {200000, fixtures::encodeUnit(pastRight)},
                               {400000, fixtures::encodeUnit(pastBottom)},
                               {600000, fixtures::encodeUnit(outside)}},
                              {720, 480});
  std::vector<PgsDisplaySet> shown;
  for (const PgsDisplaySet& s : c.sets) {
    EXPECT_EQ(s.videoWidth, 720);
    EXPECT_EQ(s.videoHeight, 480);
    // Sets without objects only clear the screen; they carry the video's size too, but show no
    // caption.
    if (s.objects) shown.push_back(s);
  }
  ASSERT_EQ(shown.size(), 3u);
  const auto expectCut = [](const PgsDisplaySet& s, const UnitPicture& p, std::uint16_t width, std::uint16_t height) {
    EXPECT_EQ(s.x, p.x);
    EXPECT_EQ(s.y, p.y);
    // The size has to match before the pixels are compared, because the loops below index both
    // pictures by it.
    ASSERT_EQ(s.width, width);
    ASSERT_EQ(s.height, height);
    for (std::size_t row = 0; row < height; ++row)
      for (std::size_t x = 0; x < width; ++x) {
        // The source is stepped through by its full width and the output by the cut width; a
        // shared stride would skew every row after the first.
        const std::uint8_t index = p.pixels[row * p.width + x];
        const auto& [y, cr, cb] = p.colours[index];
        // Colours are compared rather than indices, so the conversion may number its palette
        // differently. Transparency turns into its opposite, alpha: 255 becomes 0.
        const PaletteEntry source{y, cr, cb, static_cast<std::uint8_t>(255 - p.transparency[index])};
        ASSERT_EQ(s.palette[s.pixels[row * width + x]], source) << row << "," << x;
      }
  };
  expectCut(shown[0], inside, 300, 40);
  expectCut(shown[1], pastRight, 280, 40);
  expectCut(shown[2], pastBottom, 50, 20);
  EXPECT_EQ(c.log, (std::vector<std::string>{
                       "Subpicture.00: caption 2 at 0:00:02.222 reaches past the 720x480 picture: cut to it.",
                       "Subpicture.00: caption 3 at 0:00:04.444 reaches past the 720x480 picture: cut to it.",
                       "Subpicture.00: caption 4 at 0:00:06.666 skipped: it lies outside the 720x480 picture."}));
}

// A fade-in: the picture starts invisible and later control sequences make
// it opaque. Each step is a palette update at its date, the object kept.
TEST(PgsConversion, FadeStepsArePaletteUpdates) {
  UnitPicture p = placed(100, 100, 40, 6);
  p.transparency.fill(255);
  fixtures::Fade half{10, {}}, full{20, {}};
  half.transparency.fill(128);
  full.transparency.fill(0);
  // Colour 0 stays invisible in every step, so the test can tell a fade of the picture from one
  // that changes the whole palette.
  half.transparency[0] = full.transparency[0] = 255;
  p.fades = {half, full};
  const Converted c = convert({{90000, fixtures::encodeUnit(p)}}, kHdPicture);
  ASSERT_EQ(c.sets.size(), 4u);
  // Dates count in steps of 1024 ticks from the unit's stamp: date 10 is 90000 + 10240 = 100240.
  // The last entry is the stop at date 176, which the picture brings along.
  const std::uint32_t pts[] = {90000, 90000 + 10 * 1024, 90000 + 20 * 1024, 90000 + 176 * 1024};
  const std::uint8_t alpha[] = {0, 127, 255};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const PgsDisplaySet& s = c.sets[i];
    EXPECT_EQ(s.pts, pts[i]);
    EXPECT_EQ(s.objects, 1);
    EXPECT_EQ(s.paletteOnly, i > 0);
    EXPECT_EQ(s.state, i == 0 ? 0x80 : 0);
    // The object's data is sent once, with the first set; the later steps refer to it and change
    // only the palette.
    EXPECT_EQ(s.objectFragments, i == 0 ? 1 : 0);
    ASSERT_TRUE(s.palette[7]);
    EXPECT_EQ(s.palette[7]->alpha, alpha[i]);
    EXPECT_EQ(s.palette[0]->alpha, 0);
  }
  EXPECT_EQ(c.sets[3].pts, pts[3]);
  EXPECT_EQ(c.sets[3].objects, 0);
  EXPECT_TRUE(c.log.empty());
}

// A caption without a stop, or whose stop is its start, shows until the
// next caption begins; the last until the video ends.
TEST(PgsConversion, CaptionsWithoutAnEndEndAtTheNextOrWithTheVideo) {
  UnitPicture open = placed(0, 0, 20, 4), atOnce = open, timed = open;
  open.stopDate.reset();
  // A start date of 5 moves this caption to 100000 + 5 * 1024 = 105120, and that is also where the
  // caption before it ends.
  atOnce.startDate = 5;
  atOnce.stopDate = 5;
  timed.stopDate = 10;
  const Converted c = convert({{1000, fixtures::encodeUnit(open)},
                               {100000, fixtures::encodeUnit(atOnce)},
                               {200000, fixtures::encodeUnit(timed)},
                               {300000, fixtures::encodeUnit(open)}},
                              kHdPicture, 900000);
  std::vector<std::pair<std::uint32_t, int>> sets;
  // An open caption gets no clearing set when the next one replaces it, so 1000 is followed
  // directly by 105120. Only the timed stop at 200000 + 10 * 1024 = 210240 and the video's end at
  // 900000 clear the screen.
  for (const auto& s : c.sets) sets.emplace_back(s.pts, s.objects);
  EXPECT_EQ(sets, (std::vector<std::pair<std::uint32_t, int>>{
                      {1000, 1}, {105120, 1}, {200000, 1}, {210240, 0}, {300000, 1}, {900000, 0}}));
  EXPECT_EQ(c.log, (std::vector<std::string>{
                       "Subpicture.00: caption 1 at 0:00:00.011 has no end: it is shown until the next caption or "
                       "the end of the video.",
                       "Subpicture.00: caption 2 at 0:00:01.168 has no end: it is shown until the next caption or "
                       "the end of the video.",
                       "Subpicture.00: caption 4 at 0:00:03.333 has no end: it is shown until the next caption or "
                       "the end of the video."}));
}

// The stream as the pass hands it over, kept in a spool: a unit with the
// look of a record header in it, one short of a lost packet, stamps across
// the 33-bit wrap. Only the damaged unit is lost.
TEST(PgsConversion, SpooledPacketsKeepEveryWholeCaption) {
  // Colours 20 to 23 together hold the look of a header: S and P, four nonzero bytes and six
  // zeros.
  UnitPicture lookalike = placed(0, 0, 12, 2);
  lookalike.colours[20] = {'S', 'P', 0x12};
  lookalike.colours[21] = {0x34, 0x56, 0x78};
  lookalike.colours[22] = {0, 0, 0};
  lookalike.colours[23] = {0, 0, 0};
  // Large enough to span several packets of 2000 bytes, so that one can go missing from its
  // middle.
  UnitPicture large = placed(0, 0, 1000, 200);
  const Bytes a = fixtures::encodeUnit(lookalike), big = fixtures::encodeUnit(large);
  constexpr std::uint64_t kWrap = std::uint64_t{1} << 33;
  fixtures::ScratchDir dir;
  const std::string spool = dir.at("s.spool");
  {
    PacketSpool packets(spool);
    // Only a unit's first packet is stamped. Packet `lost`, counted from 0, is left out: 3 drops
    // bytes 6000 to 7999, and 99 is passed where nothing is to be dropped.
    const auto packetsOf = [&](const Bytes& unit, std::uint64_t pts, std::size_t lost) {
      for (std::size_t at = 0, n = 0; at < unit.size(); at += 2000, ++n)
        if (n != lost)
          packets.take(std::span(unit).subspan(at, std::min<std::size_t>(2000, unit.size() - at)),
                       at == 0 ? std::optional(pts) : std::nullopt);
    };
    packetsOf(a, kWrap - 9000, 99);
    packetsOf(big, kWrap - 4500, 3);
    packetsOf(a, 4500, 99);
    packetsOf(big, 9000, 99);
    // The spool is closed before convertSpool reads the same file.
    packets.close();
  }
  Lines log;
  PgsConversion conversion(dir.at("s.sup"), "Subpicture.00", log, kHdPicture);
  // The video starts 18000 ticks before the wrap and is moved to 90000. The first unit, 9000 ticks
  // after that start, lands on 99000; the third, stamped 4500 after the wrap, lies 22500 after it
  // and lands on 112500.
  const std::int64_t videoStart = static_cast<std::int64_t>(kWrap) - 18000;
  convertSpool(spool, MediaTime::fromTicks(90000 - videoStart), MediaTime::fromTicks(videoStart), conversion);
  conversion.finish();
  std::vector<std::uint32_t> shownAt;
  for (const auto& set : fixtures::readPgs(fixtures::readBytes(dir.at("s.sup"))))
    if (set.objects) shownAt.push_back(set.pts);
  EXPECT_EQ(shownAt, (std::vector<std::uint32_t>{99000, 112500, 117000}));
  // The damaged unit still counts as caption 2, and its time is given on the moved clock: 90000 +
  // 13500 ticks is 1.150 s.
  EXPECT_EQ(
      log.lines,
      (std::vector<std::string>{"Subpicture.00: caption 2 at 0:00:01.150 skipped: it is cut off by the next unit."}));
}

}  // namespace
}  // namespace kx
