/*
 * Writes VC-1 advanced profile headers with a bit writer and checks what the parsers read back.
 * One builder makes sequence headers from a set of fields, so that a case names only what differs
 * from the defaults. A parsed sequence header is then needed to read an entry point, whose layout
 * depends on the bucket count, and the sequence's interlace flag decides how a frame header's
 * first bits are read. Headers cut short are checked too, with a sequence header giving partial
 * results.
 */
#include "codecs/vc1_headers.h"

#include <gtest/gtest.h>

#include "fixtures/bit_writer.h"

namespace kx::vc1 {
namespace {

using fixtures::BitWriter;
using fixtures::Bytes;

// The defaults give 30000/1001 with a display extension and no colour or HRD part. A value whose
// flag is off is not written, so it has no effect on the header.
struct Fields {
  unsigned interlace = 1, displayExt = 1, aspectFlag = 1, aspect = 1, aspectHoriz = 0, aspectVert = 0;
  unsigned frameRateFlag = 1, frameRateInd = 0, nr = 3, dr = 2, frameRateExp = 0;
  unsigned colorFlag = 0, hrdFlag = 0, buckets = 0;
};

// PROFILE(2) LEVEL(3) COLORDIFF_FORMAT(2) FRMRTQ_POSTPROC(3) BITRTQ_POSTPROC(5)
// POSTPROCFLAG MAX_CODED_WIDTH(12) MAX_CODED_HEIGHT(12) PULLDOWN INTERLACE
// TFCNTRFLAG FINTERPFLAG RESERVED PSF DISPLAY_EXT [DISP_HORIZ_SIZE(14)
// DISP_VERT_SIZE(14) ASPECT_RATIO_FLAG [ASPECT_RATIO(4) [HORIZ(8) VERT(8)]]
// FRAMERATE_FLAG [FRAMERATEIND [EXP(16)] | [NR(8) DR(4)]] COLOR_FORMAT_FLAG
// [24 bits]] HRD_PARAM_FLAG [BUCKETS(5) EXPONENTS(8) 32 bits a bucket], then
// the stuffing bit and zeros.
Bytes sequenceHeader(const Fields& f) {
  BitWriter w;
  w.put(3, 2), w.put(3, 3), w.put(1, 2), w.put(7, 3), w.put(31, 5), w.put(0, 1);
  // Coded sizes are stored as half the size less one: (959 + 1) * 2 = 1920 and (539 + 1) * 2 =
  // 1080.
  w.put(959, 12), w.put(539, 12);
  w.put(0, 1), w.put(f.interlace, 1), w.put(1, 1), w.put(0, 3), w.put(f.displayExt, 1);
  if (f.displayExt) {
    w.put(1919, 14), w.put(1079, 14), w.put(f.aspectFlag, 1);
    if (f.aspectFlag) w.put(f.aspect, 4);
    // Only aspect code 15 is followed by an explicit width and height; writing them for another
    // code would shift the bits after it.
    if (f.aspectFlag && f.aspect == 15) w.put(f.aspectHoriz, 8), w.put(f.aspectVert, 8);
    w.put(f.frameRateFlag, 1);
    if (f.frameRateFlag) {
      w.put(f.frameRateInd, 1);
      if (f.frameRateInd)
        w.put(f.frameRateExp, 16);
      else
        w.put(f.nr, 8), w.put(f.dr, 4);
    }
    w.put(f.colorFlag, 1);
    if (f.colorFlag) w.put(0x010101, 24);
  }
  w.put(f.hrdFlag, 1);
  if (f.hrdFlag) {
    w.put(f.buckets, 5), w.put(0, 8);
    for (unsigned i = 0; i < f.buckets; ++i) w.put(0xFFFFFFFF, 32);
  }
  // The stuffing bit is written even when the fields end on a byte boundary, as the defaults do at
  // 96 bits, and it then takes a thirteenth byte.
  w.put(1, 1);
  w.alignToByte();
  return w.take();
}

TEST(Vc1Headers, ReadsTheSequenceHeaderAndItsFrameRate) {
  // Numerator code 1 is 24000 and 3 is 30000; denominator code 1 is 1000 and 2 is 1001. The
  // explicit form counts 1/32 frames per second less one: 767 gives 768/32, or 24.
  const struct {
    const char* name;
    Fields fields;
    std::optional<FrameRate> rate;
  } cases[] = {
      {"30000/1001", {}, FrameRate{30000, 1001}},
      {"24000/1000, no interlace", {.interlace = 0, .nr = 1, .dr = 1}, FrameRate{24000, 1000}},
      {"explicit aspect, FRAMERATEEXP",
       {.aspect = 15, .aspectHoriz = 39, .aspectVert = 32, .frameRateInd = 1, .frameRateExp = 767},
       FrameRate{768, 32}},
      {"forbidden numerator", {.nr = 0}, std::nullopt},
      {"reserved denominator", {.dr = 3}, std::nullopt},
      {"no frame rate flag, colour and HRD",
       {.frameRateFlag = 0, .colorFlag = 1, .hrdFlag = 1, .buckets = 2},
       std::nullopt},
      {"no display extension", {.displayExt = 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto h = parseSequenceHeader(sequenceHeader(c.fields));
    ASSERT_TRUE(h) << c.name;
    EXPECT_EQ(h->profile, kAdvancedProfile) << c.name;
    EXPECT_EQ(h->colorDiffFormat, 1) << c.name;
    EXPECT_EQ(h->codedWidth(), 1920) << c.name;
    EXPECT_EQ(h->codedHeight(), 1080) << c.name;
    EXPECT_EQ(h->interlace, c.fields.interlace == 1) << c.name;
    EXPECT_TRUE(h->frameCounter) << c.name;
    EXPECT_EQ(h->frameRate(), c.rate) << c.name;
    EXPECT_EQ(h->aspectWidth, c.fields.aspectHoriz) << c.name;
    EXPECT_EQ(h->hrdLeakyBuckets, c.fields.buckets) << c.name;
    // A forbidden or missing rate leaves frameRate() empty, yet the header itself still counts as
    // read to its end.
    EXPECT_TRUE(h->complete) << c.name;
    // displayHeight keeps the coded value, one less than the real height, while codedHeight()
    // above returns the size in lines.
    EXPECT_EQ(h->displayHeight, c.fields.displayExt ? 1079 : 0) << c.name;
  }
}

TEST(Vc1Headers, ReadsACutSequenceHeaderAsFarAsItGoes) {
  const Bytes whole = sequenceHeader({});
  // The sizes end at bit 40, so 5 bytes miss the flags after them. 6 bytes reach DISPLAY_EXT, bit
  // 47, but not the display size. 11 bytes stop at bit 88, inside the numerator that spans bits 83
  // to 90. 12 bytes hold all 96 bits of fields.
  const struct {
    std::size_t size;
    bool parsed, displayRead, frameRateRead, complete;
  } cases[] = {{5, false, false, false, false},
               {6, true, false, false, false},
               {11, true, true, false, false},
               {12, true, true, true, true}};  // the stuffing byte left out
  for (const auto& c : cases) {
    const auto h = parseSequenceHeader(std::span(whole).first(c.size));
    ASSERT_EQ(h.has_value(), c.parsed) << c.size;
    if (!h) continue;
    EXPECT_EQ(h->displayRead, c.displayRead) << c.size;
    EXPECT_EQ(h->frameRateRead, c.frameRateRead) << c.size;
    EXPECT_EQ(h->frameRate().has_value(), c.frameRateRead) << c.size;
    EXPECT_EQ(h->complete, c.complete) << c.size;
  }
}

TEST(Vc1Headers, ReadsTheEntryPointAfterItsSequence) {
  // BROKEN_LINK CLOSED_ENTRY PANSCAN REFDIST LOOPFILTER FASTUVMC EXTENDED_MV
  // DQUANT(2) VSTRANSFORM OVERLAP QUANTIZER(2) [HRD_FULL(8) a bucket]
  // CODED_SIZE_FLAG [CODED_WIDTH(12) CODED_HEIGHT(12)] [EXTENDED_DMV]
  // RANGE_MAPY_FLAG [RANGE_MAPY(3)] RANGE_MAPUV_FLAG [RANGE_MAPUV(3)]
  BitWriter w;
  w.put(0b0110101, 7), w.put(2, 2), w.put(1, 1), w.put(0, 1), w.put(3, 2);
  // The entry point carries no bucket count of its own: the parser has to take it from the
  // sequence header, or it would read 0xAA as the coded size flag and what follows.
  w.put(0xAA, 8), w.put(0xBB, 8);  // two buckets
  w.put(1, 1), w.put(639, 12), w.put(359, 12);
  // The first bit, EXTENDED_DMV, is there because EXTENDED_MV was set above. Then come no luma
  // mapping, a chroma mapping of 5 and the stuffing bit.
  w.put(1, 1), w.put(0, 1), w.put(1, 1), w.put(5, 3), w.put(1, 1);
  w.alignToByte();
  const auto sequence = parseSequenceHeader(sequenceHeader({.hrdFlag = 1, .buckets = 2}));
  ASSERT_TRUE(sequence);
  const auto e = parseEntryPoint(w.take(), *sequence);
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->brokenLink);
  EXPECT_TRUE(e->closedEntry);
  EXPECT_TRUE(e->loopFilter);
  EXPECT_TRUE(e->extendedMv);
  EXPECT_EQ(e->dquant, 2);
  EXPECT_EQ(e->quantizer, 3);
  EXPECT_TRUE(e->codedSizeFlag);
  // The entry point's size stays as coded; by the sequence header's rule 639 and 359 would stand
  // for 1280x720.
  EXPECT_EQ(e->codedWidth, 639);
  EXPECT_EQ(e->codedHeight, 359);
  EXPECT_TRUE(e->extendedDmv);
  EXPECT_FALSE(e->rangeMapY);
  EXPECT_EQ(e->rangeMapUv, 5);
  EXPECT_FALSE(parseEntryPoint(Bytes{0x35}, *sequence));
}

TEST(Vc1Headers, ReadsAFramesPictureType) {
  using enum PictureType;
  const struct {
    std::uint8_t first;
    bool interlace;
    FrameCodingMode mode;
    PictureType type, second;
  } cases[] = {
      {0b0000'0000, false, FrameCodingMode::Progressive, P, P},
      {0b1000'0000, false, FrameCodingMode::Progressive, B, B},
      {0b1100'0000, false, FrameCodingMode::Progressive, I, I},
      {0b1110'0000, false, FrameCodingMode::Progressive, BI, BI},
      {0b1111'0000, false, FrameCodingMode::Progressive, Skipped, Skipped},
      {0b0110'0000, true, FrameCodingMode::Progressive, I, I},      // FCM 0, PTYPE 110
      {0b1010'0000, true, FrameCodingMode::FrameInterlace, B, B},   // FCM 10, PTYPE 10
      {0b1100'1000, true, FrameCodingMode::FieldInterlace, I, P},   // FCM 11, FPTYPE 001
      {0b1110'1000, true, FrameCodingMode::FieldInterlace, B, BI},  // FCM 11, FPTYPE 101
  };
  for (const auto& c : cases) {
    // One byte is enough, since a 2-bit mode and a 4-bit type make at most 6 bits.
    const auto f = parseFrameHeader(std::span(&c.first, 1), c.interlace);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->codingMode, c.mode) << int{c.first};
    EXPECT_EQ(f->type, c.type) << int{c.first};
    EXPECT_EQ(f->secondField, c.second) << int{c.first};
    // The first field's type decides, and a skipped picture counts as a reference while B and BI
    // do not.
    EXPECT_EQ(f->reference(), c.type == I || c.type == P || c.type == Skipped) << int{c.first};
  }
  EXPECT_FALSE(parseFrameHeader({}, false));
}

}  // namespace
}  // namespace kx::vc1
