/*
 * Feeds hand-written H.264 NAL units to the header parsers and compares the fields they return.
 * Two sequence parameter sets are parsed first, and their results are then passed to the slice
 * header parser, which needs them to know field widths and which flags are present. The remaining
 * tests cover NAL header bytes, the removal of emulation prevention and the walk through SEI
 * messages.
 */
#include "codecs/h264_headers.h"

#include <gtest/gtest.h>

#include "fixtures/bytes.h"

namespace kx::h264 {
namespace {

using fixtures::Bytes;

// Sequence parameter sets and the first slices after them from libx264:
// 1920x1080 at 24000/1001 (1088 lines cropped by 4 chroma rows), and
// 720x576 interlaced at 25 (field pairs, an emulation prevention byte in
// its VUI).
const Bytes kHdSet = {0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9, 0x40, 0x78, 0x02, 0x27, 0xE5, 0xC0, 0x44,
                      0x00, 0x00, 0x0F, 0xA4, 0x00, 0x02, 0xEE, 0x00, 0x3C, 0x60, 0xC6, 0x58};
// The 03 lies inside num_units_in_tick. Once it is removed the bytes run 80 00 00 00 80 00 00 19:
// the low 7 bits of the first 80 through the top bit of the second give 1, and the next 32 bits
// give 50.
const Bytes kInterlacedSet = {0x67, 0x64, 0x00, 0x1E, 0xAC, 0xD9, 0x40, 0xB4, 0x24, 0xD8, 0x08, 0x80,
                              0x00, 0x00, 0x03, 0x00, 0x80, 0x00, 0x00, 0x19, 0x0F, 0x8A, 0x14, 0xCB};

TEST(H264Headers, ReadsTheSequenceParameterSetWithItsCroppingAndTiming) {
  const struct {
    const char* name;
    const Bytes& nal;
    std::uint8_t level;
    std::uint32_t width, height;
    bool frameMbsOnly;
    // Ticks count fields, so the frame rate is half of timeScale / unitsInTick: 48000 / 1001 / 2
    // is 24000/1001, and 50 / 1 / 2 is 25.
    std::uint32_t unitsInTick, timeScale;
  } cases[] = {
      {"HD", kHdSet, 40, 1920, 1080, true, 1001, 48000},
      {"interlaced SD", kInterlacedSet, 30, 720, 576, false, 1, 50},
  };
  for (const auto& c : cases) {
    const auto sps = parseSequenceParameterSet(c.nal);
    ASSERT_TRUE(sps) << c.name;
    EXPECT_EQ(sps->profileIdc, 100) << c.name;
    EXPECT_EQ(sps->levelIdc, c.level) << c.name;
    EXPECT_EQ(sps->chromaFormatIdc, 1u) << c.name;
    EXPECT_EQ(sps->width(), c.width) << c.name;
    // Cropping is counted in chroma rows, each worth two luma lines in 4:2:0, so the HD height is
    // 1088 - 4 * 2 = 1080.
    EXPECT_EQ(sps->height(), c.height) << c.name;
    EXPECT_EQ(sps->frameMbsOnly, c.frameMbsOnly) << c.name;
    ASSERT_TRUE(sps->timing) << c.name;
    EXPECT_EQ(sps->timing->numUnitsInTick, c.unitsInTick) << c.name;
    EXPECT_EQ(sps->timing->timeScale, c.timeScale) << c.name;
  }
  // Cut before its frame cropping: nothing.
  EXPECT_FALSE(parseSequenceParameterSet(std::span(kHdSet).first(8)));
}

TEST(H264Headers, ReadsTheSliceHeaderFieldsThatNeedNoPictureParameterSet) {
  const auto hd = parseSequenceParameterSet(kHdSet);
  const auto interlaced = parseSequenceParameterSet(kInterlacedSet);
  ASSERT_TRUE(hd && interlaced);
  const struct {
    const char* name;
    Bytes nal;
    // The set matters to the IDR case: after 0x84's picture set id (1) and 4-bit frame_num (0000)
    // comes a 1 that belongs to idr_pic_id. Without frameMbsOnly it would be taken for
    // field_pic_flag.
    const SequenceParameterSet& sps;
    std::uint8_t refIdc;
    bool idr, intra;
    std::uint32_t sliceType, frameNum;
    bool fieldPic;
  } cases[] = {
      {"IDR", {0x65, 0x88, 0x84, 0x00, 0x2B, 0xFF, 0xFE, 0xF6}, *hd, 3, true, true, 7, 0, false},
      {"P", {0x41, 0x9A, 0x21, 0x6C, 0x42, 0xBF, 0xFE, 0x38}, *hd, 2, false, false, 5, 1, false},
      {"interlaced IDR", {0x65, 0x88, 0x82, 0x0B, 0x02, 0xBF, 0xF6, 0xF6}, *interlaced, 3, true, true, 7, 0, false},
  };
  for (const auto& c : cases) {
    const auto slice = parseSliceHeader(c.nal, c.sps);
    ASSERT_TRUE(slice) << c.name;
    EXPECT_EQ(slice->nal.refIdc, c.refIdc) << c.name;
    EXPECT_EQ(slice->idr(), c.idr) << c.name;
    EXPECT_EQ(slice->intra(), c.intra) << c.name;
    EXPECT_EQ(slice->firstMbInSlice, 0u) << c.name;
    EXPECT_EQ(slice->sliceType, c.sliceType) << c.name;
    EXPECT_EQ(slice->picParameterSetId, 0u) << c.name;
    EXPECT_EQ(slice->frameNum, c.frameNum) << c.name;
    EXPECT_EQ(slice->fieldPic, c.fieldPic) << c.name;
  }
}

TEST(H264Headers, TellsNalTypesAndTakesOutEmulationPrevention) {
  EXPECT_TRUE(nalHeader(0x67).is(NalType::SequenceParameterSet));
  EXPECT_EQ(nalHeader(0x67).refIdc, 3);
  EXPECT_TRUE(nalHeader(0x41).slice());
  EXPECT_TRUE(nalHeader(kDelimiterByte).is(NalType::AccessUnitDelimiter));
  // The picture type is the top three bits of the second byte: 0x10 is 000 and then the stop bit,
  // 0x30 is 001.
  EXPECT_EQ(delimiterPictureType(Bytes{0x09, 0x10}), kPrimaryIntra);
  EXPECT_EQ(delimiterPictureType(Bytes{0x09, 0x30}), 1);
  // The header byte is dropped. The first 03 follows two zeros and goes, the second is data
  // because the run of zeros was broken, and the third goes again.
  EXPECT_EQ(unescapedPayload(Bytes{0x67, 0x00, 0x00, 0x03, 0x03, 0x00, 0x00, 0x03, 0x00}, 16),
            (Bytes{0x00, 0x00, 0x03, 0x00, 0x00, 0x00}));
  EXPECT_EQ(unescapedPayload(Bytes{0x67, 1, 2, 3, 4}, 2), (Bytes{1, 2}));
}

TEST(H264Headers, FindsARecoveryPointAmongTheSeiMessages) {
  Bytes longUserData = {0x06, 0x05, 0xFF, 0x01};  // a size of 256, written FF 01
  longUserData.resize(longUserData.size() + 256, 0xAA);
  longUserData.insert(longUserData.end(), {0x06, 0x01, 0x84, 0x80});
  // Sizes count bytes after unescaping: in the emulation prevention case 00 00 03 01 is a payload
  // of three. The type past 255 is FF 06, 255 + 6 = 261, which must not be mistaken for type 6,
  // the recovery point.
  const struct {
    const char* name;
    Bytes nal;
    bool recoveryPoint;
  } cases[] = {
      {"after user data", {0x06, 0x05, 0x02, 0xAA, 0xBB, 0x06, 0x01, 0xC4, 0x80}, true},
      {"after a long message", longUserData, true},
      {"after a payload with emulation prevention",
       {0x06, 0x05, 0x03, 0x00, 0x00, 0x03, 0x01, 0x06, 0x01, 0x84, 0x80},
       true},
      {"picture timing only", {0x06, 0x01, 0x02, 0x12, 0x34, 0x80}, false},
      {"a type past 255", {0x06, 0xFF, 0x06, 0x01, 0x00, 0x80}, false},
      {"cut short", {0x06, 0x05, 0x10, 0xAA}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(holdsRecoveryPoint(c.nal), c.recoveryPoint) << c.name;
}

}  // namespace
}  // namespace kx::h264
