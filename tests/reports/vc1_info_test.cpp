/*
 * Checks the lines reportVc1 writes for VC-1 Advanced Profile bytes. A test sets the Sequence
 * fields it cares about, sequenceHeader packs them bit by bit, and vc1Lines runs the report over
 * that header and the frames joined to it. Expected output is put together from kHead, which
 * matches the default Sequence, and a tail for aspect, frame rate and PTS. A changed default in
 * Sequence therefore needs the same change in kHead and the tails.
 */
#include "reports/vc1_info.h"

#include <gtest/gtest.h>

#include "capture_log.h"
#include "fixtures/bit_writer.h"

namespace kx {
namespace {

using fixtures::BitWriter;
using test::Bytes;
using test::concat;
using test::joined;
using test::Lines;

// Start-code bytes on both sides of the run.
const Bytes kGuard = {0x00, 0x00, 0x01};
const Bytes kFrame = {0x00, 0x00, 0x01, 0x0D, 0xC1, 0xC2, 0xC3, 0xC4};  // frame start code and 4 header bytes
// Needs 33 bits, so a PTS cut to 32 bits would lose its leading 1. The report prints it with 16
// hex digits.
constexpr std::uint64_t kPts = 0x1'2345'6789;

Lines vc1Lines(const Bytes& payload) {
  return test::linesOf(kGuard, payload,
                       [](std::span<const std::uint8_t> run, LogSink& log) { reportVc1(run, kPts, log); });
}

// The fields of an Advanced Profile sequence header that the report reads.
struct Sequence {
  // Profile 3 is Advanced and colordiff 1 is 4:2:0; the values beside them are the ones the report
  // calls reserved.
  unsigned profile = 3, level = 3, colordiff = 1;
  // Coded sizes are stored as half the size less one: (959 + 1) * 2 = 1920 and (539 + 1) * 2 =
  // 1080.
  unsigned codedWidth = 959, codedHeight = 539;  // 1920x1080
  unsigned pulldown = 0, interlace = 1, displayExt = 1;
  // Display sizes are stored less one but not halved, so 1919 stands for 1920.
  unsigned dispWidth = 1919, dispHeight = 1079;
  unsigned aspectFlag = 1, aspect = 1;
  unsigned aspectHoriz = 39, aspectVert = 32;                    // 40:33, written when the aspect is 15
  unsigned frameRateFlag = 1, frameRateInd = 0, nr = 3, dr = 2;  // 30000/1001
  // Used in place of nr and dr when frameRateInd is 1. The rate is (value + 1) / 32: 767 gives 24
  // and 0 gives 0.03125.
  unsigned frameRateExp = 0;
};

// 00 00 01 0F, then PROFILE(2) LEVEL(3) COLORDIFF_FORMAT(2) FRMRTQ_POSTPROC(3)
// BITRTQ_POSTPROC(5) POSTPROCFLAG(1) MAX_CODED_WIDTH(12) MAX_CODED_HEIGHT(12)
// PULLDOWN INTERLACE TFCNTRFLAG FINTERPFLAG RESERVED PSF DISPLAY_EXT
// [DISP_HORIZ_SIZE(14) DISP_VERT_SIZE(14) ASPECT_RATIO_FLAG
//  [ASPECT_RATIO(4) [ASPECT_HORIZ_SIZE(8) ASPECT_VERT_SIZE(8) when it is 15]]
//  FRAMERATE_FLAG [FRAMERATEIND [FRAMERATEEXP(16)] | [FRAMERATENR(8) FRAMERATEDR(4)]]]
// COLOR_FORMAT_FLAG HRD_PARAM_FLAG, padded with one bits.
Bytes sequenceHeader(const Sequence& s) {
  // The order and width of each put must follow the layout above. One wrong width would shift
  // every later field, since nothing in the header marks where a field begins.
  BitWriter w;
  for (unsigned byte : {0x00u, 0x00u, 0x01u, 0x0Fu}) w.put(byte, 8);
  w.put(s.profile, 2), w.put(s.level, 3), w.put(s.colordiff, 2), w.put(7, 3), w.put(31, 5), w.put(0, 1);
  w.put(s.codedWidth, 12), w.put(s.codedHeight, 12);
  w.put(s.pulldown, 1), w.put(s.interlace, 1), w.put(0, 4), w.put(s.displayExt, 1);
  // Without the display extension the aspect and frame rate fields are absent too, not written as
  // zeros.
  if (s.displayExt) {
    w.put(s.dispWidth, 14), w.put(s.dispHeight, 14), w.put(s.aspectFlag, 1);
    if (s.aspectFlag) w.put(s.aspect, 4);
    if (s.aspectFlag && s.aspect == 15) w.put(s.aspectHoriz, 8), w.put(s.aspectVert, 8);
    w.put(s.frameRateFlag, 1);
    if (s.frameRateFlag) {
      w.put(s.frameRateInd, 1);
      if (s.frameRateInd)
        w.put(s.frameRateExp, 16);
      else
        w.put(s.nr, 8), w.put(s.dr, 4);
    }
  }
  // Both flags are 0, so no colour or HRD fields have to follow.
  w.put(0, 2);
  w.put(0xFF, 8);
  return w.take();
}

// The first two lines belong to the start code and the other eight to the fields. Tests pick lines
// by position here, so a line added or moved changes their ranges as well.
const Lines kHead = {"   Sequence Header found",
                     "   0 frames before first I-frame",
                     "   Advanced Profile",
                     "   Level = 3",
                     "   Chroma Format = 4:2:0",
                     "   Size = 1920x1080",
                     "   Pulldown = 0",
                     "   Interlace = 1",
                     "   Display Horizontal size = 1920",
                     "   Display Vertical size = 1080"};

Lines headAnd(const Lines& tail) { return concat({kHead, tail}); }

// The lines of a later header: no frames-before line.
const Lines kRepeatedHead = concat({{kHead[0]}, Lines(kHead.begin() + 2, kHead.end())});

TEST(reportVc1, DescribesATypicalHdSequenceHeader) {
  EXPECT_EQ(vc1Lines(joined({sequenceHeader({}), kFrame, kFrame})),
            headAnd({"   Aspect ratio = 1:1 (square samples)", "   Frame Rate = 29.97002997003 (30000/1001)",
                     "   First Video PTS = 0000000123456789"}));
}

TEST(reportVc1, PrintsAspectRatiosAndFrameRates) {
  // Rates come out with up to 14 significant digits and no trailing zeros: 24000/1001 is
  // 23.976023976024, while 24000/1000 is plain 24. The last two rows clear a flag, and the line
  // that depends on it disappears; without the aspect flag the expected tail is empty.
  const struct {
    const char* name;
    Sequence sequence;
    Lines tail;
  } cases[] = {
      {"aspect 10",
       {.aspect = 10},
       {"   Aspect ratio = 18:11 (48$576 4:3)", "   Frame Rate = 29.97002997003 (30000/1001)"}},
      {"aspect 11",
       {.aspect = 11},
       {"   Aspect ratio = 15:11 (48$480 4:3)", "   Frame Rate = 29.97002997003 (30000/1001)"}},
      {"aspect 14", {.aspect = 14}, {"   Aspect ratio = Reserved", "   Frame Rate = 29.97002997003 (30000/1001)"}},
      {"24000/1001",
       {.nr = 1, .dr = 2},
       {"   Aspect ratio = 1:1 (square samples)", "   Frame Rate = 23.976023976024 (24000/1001)"}},
      {"24000/1000", {.nr = 1, .dr = 1}, {"   Aspect ratio = 1:1 (square samples)", "   Frame Rate = 24 (24000/1000)"}},
      {"72000/1000", {.nr = 7, .dr = 1}, {"   Aspect ratio = 1:1 (square samples)", "   Frame Rate = 72 (72000/1000)"}},
      {"FRAMERATEIND 1, exponent 767",
       {.frameRateInd = 1, .frameRateExp = 767},
       {"   Aspect ratio = 1:1 (square samples)", "   Frame Rate =24"}},
      {"FRAMERATEIND 1, exponent 0",
       {.frameRateInd = 1, .frameRateExp = 0},
       {"   Aspect ratio = 1:1 (square samples)", "   Frame Rate =0.03125"}},
      {"no aspect ratio flag", {.aspectFlag = 0}, {}},
      {"no frame rate flag", {.frameRateFlag = 0}, {"   Aspect ratio = 1:1 (square samples)"}},
  };
  // No frames follow the header, so a PTS line is never expected here.
  for (const auto& c : cases) EXPECT_EQ(vc1Lines(sequenceHeader(c.sequence)), headAnd(c.tail)) << c.name;
}

// ASPECT_RATIO 15 spells the ratio out in two bytes before FRAMERATE_FLAG:
// they are printed, and the frame rate is read after them.
TEST(reportVc1, ExplicitAspectSizesComeBeforeTheFrameRate) {
  const struct {
    unsigned aspect, horiz, vert;
    const char* aspectLine;
  } aspects[] = {
      {1, 0, 0, "   Aspect ratio = 1:1 (square samples)"},
      {3, 0, 0, "   Aspect ratio = 10:11 (704x480 4:3)"},
      {15, 39, 32, "   Aspect ratio = 40:33"},
      {15, 0, 255, "   Aspect ratio = 1:256"},
      {15, 255, 0, "   Aspect ratio = 256:1"},
  };
  for (const auto& a : aspects)
    for (const unsigned flag : {1u, 0u}) {
      // The two explicit sizes are also stored less one, so 0 and 255 print as 1:256. With aspect
      // 15 they put 16 more bits before the frame rate flag; a reader that did not step over them
      // would take the flag from the first size. Below 15 they are not written at all.
      const Sequence sequence{
          .aspect = a.aspect, .aspectHoriz = a.horiz, .aspectVert = a.vert, .frameRateFlag = flag, .nr = 2, .dr = 1};
      const Lines tail = flag ? Lines{a.aspectLine, "   Frame Rate = 25 (25000/1000)"} : Lines{a.aspectLine};
      // The PTS line is expected with either flag, so a header that carries no frame rate does not
      // hold it back.
      EXPECT_EQ(vc1Lines(joined({sequenceHeader(sequence), kFrame, kFrame})),
                headAnd(concat({tail, {"   First Video PTS = 0000000123456789"}})))
          << "aspect " << a.aspect << " " << a.horiz << ":" << a.vert << ", frame rate flag " << flag;
    }
}

TEST(reportVc1, WarnsAboutForbiddenAndReservedFrameRatesAndStaysOpen) {
  // NR is judged before DR and each gives its own warning, which is why the last two rows have the
  // same pair in opposite order. Zero is forbidden in both; NR above 7 and DR above 2 are
  // reserved.
  const struct {
    const char* name;
    unsigned nr, dr;
    Lines warnings;
  } cases[] = {
      {"NR 0", 0, 1, {"   Forbidden Frame Rate!"}},
      {"DR 0", 1, 0, {"   Forbidden Frame Rate!"}},
      {"NR 8", 8, 1, {"   Reserved Frame Rate!"}},
      {"NR 255", 255, 2, {"   Reserved Frame Rate!"}},
      {"DR 3", 2, 3, {"   Reserved Frame Rate!"}},
      {"NR 0, DR 15", 0, 15, {"   Forbidden Frame Rate!", "   Reserved Frame Rate!"}},
      {"NR 9, DR 0", 9, 0, {"   Reserved Frame Rate!", "   Forbidden Frame Rate!"}},
  };
  for (const auto& c : cases) {
    // The second header is reported again because the first gave no rate.
    const Lines expected = concat({kHead,
                                   {"   Aspect ratio = 1:1 (square samples)"},
                                   c.warnings,
                                   kRepeatedHead,
                                   {"   Aspect ratio = 1:1 (square samples)", "   Frame Rate = 25 (25000/1000)"}});
    // The second header has the valid rate 25000/1000, so its lines show that the first one did
    // not end the report. Its repeated head leaves out the line counting frames.
    EXPECT_EQ(vc1Lines(joined({sequenceHeader({.nr = c.nr, .dr = c.dr}), sequenceHeader({.nr = 2, .dr = 1})})),
              expected)
        << c.name;
  }
}

TEST(reportVc1, PrintsReservedProfileLevelAndChromaAsWords) {
  // Only profile 3 has a name, levels up to 4 print as numbers, and colordiff 1 is the one chroma
  // format with a name.
  const struct {
    Sequence sequence;
    Lines fields;
  } cases[] = {
      {{.profile = 0, .level = 5, .colordiff = 2},
       {"   Reserved Profile", "   Level = Reserved", "   Chroma Format = Reserved"}},
      {{.profile = 2, .level = 7, .colordiff = 0},
       {"   Reserved Profile", "   Level = Reserved", "   Chroma Format = Reserved"}},
      {{.profile = 3, .level = 4, .colordiff = 3},
       {"   Advanced Profile", "   Level = 4", "   Chroma Format = Reserved"}},
      {{.profile = 3, .level = 0, .colordiff = 1}, {"   Advanced Profile", "   Level = 0", "   Chroma Format = 4:2:0"}},
  };
  for (const auto& c : cases) {
    const Lines lines = vc1Lines(sequenceHeader(c.sequence));
    ASSERT_GE(lines.size(), 5u);
    // Entries 2 to 4 are profile, level and chroma; the size and everything after it keep their
    // defaults and are not compared.
    EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 5), c.fields);
  }
}

TEST(reportVc1, CountsFramesAndPrintsThePtsAfterTheSecondFrameFollowingTheHeader) {
  const Bytes header = sequenceHeader({});
  const Lines report =
      headAnd({"   Aspect ratio = 1:1 (square samples)", "   Frame Rate = 29.97002997003 (30000/1001)"});
  const Lines pts = {"   First Video PTS = 0000000123456789"};
  // Ends after the third header byte. A frame counts only once its fourth byte is there, so this
  // one must not bring out the PTS.
  const Bytes cutFrame(kFrame.begin(), kFrame.end() - 1);
  const struct {
    const char* name;
    Bytes payload;
    Lines lines;
  } cases[] = {
      {"one frame after the header", joined({header, kFrame}), report},
      {"second frame cut before its fourth byte", joined({header, kFrame, cutFrame}), report},
      {"two frames", joined({header, kFrame, kFrame}), concat({report, pts})},
      {"a second header after a complete report", joined({header, kFrame, header, kFrame}), concat({report, pts})},
  };
  for (const auto& c : cases) EXPECT_EQ(vc1Lines(c.payload), c.lines) << c.name;

  // Frames ahead of the header go into its "frames before" line. The PTS line must still come
  // last, after the two frames that follow the header.
  Lines twoBefore = vc1Lines(joined({kFrame, kFrame, header, kFrame, kFrame}));
  ASSERT_GE(twoBefore.size(), 2u);
  EXPECT_EQ(twoBefore[1], "   2 frames before first I-frame");
  EXPECT_EQ(twoBefore.back(), pts.front());
}

TEST(reportVc1, ReportsAgainAfterAHeaderWithoutDisplayExtension) {
  const Lines lines = vc1Lines(joined({sequenceHeader({.displayExt = 0}), sequenceHeader({})}));
  // The first header stops at the Interlace line, having no display sizes, aspect or rate. That
  // leaves the report open, so the next header is described in full, again without the frame
  // count.
  EXPECT_EQ(lines, concat({Lines(kHead.begin(), kHead.begin() + 8),
                           kRepeatedHead,
                           {"   Aspect ratio = 1:1 (square samples)", "   Frame Rate = 29.97002997003 (30000/1001)"}}));
}

TEST(reportVc1, WritesNothingWithoutASequenceHeader) {
  // Three frames are more than the PTS needs, but without a sequence header it is not printed
  // either.
  EXPECT_EQ(vc1Lines(joined({kFrame, kFrame, kFrame})), Lines{});
  EXPECT_EQ(vc1Lines({}), Lines{});
  const Bytes header = sequenceHeader({});
  test::CaptureLog log;
  // Has zero length but points at a valid header, so a read that ignored the length would produce
  // lines.
  reportVc1(std::span(header).first(0), kPts, log);
  EXPECT_EQ(log.lines, Lines{});
}

TEST(reportVc1, CompletesAStartCodeAgainstTheEmptyWindowAtTheRunStart) {
  const Bytes header = sequenceHeader({});
  // One of the two leading zeros is gone, so the code is found only if the search starts as though
  // zeros came before the run. The guard byte just ahead of the run is 01 and could not supply it.
  const Lines lines = vc1Lines(Bytes(header.begin() + 1, header.end()));  // 00 01 0F ...
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "   Sequence Header found");
}

}  // namespace
}  // namespace kx
