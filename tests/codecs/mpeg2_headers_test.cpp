/*
 * Builds MPEG-2 headers bit by bit or from literal bytes, without their start codes, and checks
 * the fields the parsers return. Sequence, picture and group headers come first, then the two
 * extensions, which share a start code and are told apart by a 4-bit id. Inputs cut short must
 * give an empty result. The last test also checks how many fields a picture is shown for, which
 * depends on its own flags and on whether the sequence is progressive.
 */
#include "codecs/mpeg2_headers.h"

#include <gtest/gtest.h>

#include "fixtures/bit_writer.h"

namespace kx::mpeg2 {
namespace {

using fixtures::BitWriter;
using fixtures::Bytes;

// horizontal_size(12) vertical_size(12) aspect(4) frame_rate_code(4)
// bit_rate_value(18) marker(1) vbv_buffer_size(10) constrained(1) load_intra(1) load_non_intra(1)
Bytes sequenceHeader(unsigned width, unsigned height, unsigned aspect, unsigned rateCode) {
  BitWriter w;
  w.put(width, 12), w.put(height, 12), w.put(aspect, 4), w.put(rateCode, 4);
  // The last three zero bits include both matrix flags, so no quantiser matrices follow and the
  // header ends at 64 bits, 8 whole bytes.
  w.put(73500, 18), w.put(1, 1), w.put(112, 10), w.put(0, 3);
  return w.take();
}

TEST(Mpeg2Headers, ReadsTheSequenceHeaderAndNamesItsFrameRate) {
  const auto hd = parseSequenceHeader(sequenceHeader(1920, 1080, 3, 4));
  ASSERT_TRUE(hd);
  EXPECT_EQ(hd->width, 1920);
  EXPECT_EQ(hd->height, 1080);
  EXPECT_EQ(hd->aspectRatioCode, 3);
  EXPECT_EQ(hd->bitRateValue, 73500u);
  EXPECT_EQ(hd->vbvBufferSize, 112);
  EXPECT_FALSE(hd->constrainedParameters);

  // Codes 0 and 9 lie outside the defined 1 to 8. The header still parses with them; only
  // frameRate() is empty.
  const struct {
    unsigned code;
    std::optional<FrameRate> rate;
  } rates[] = {{0, std::nullopt},           {1, FrameRate{24000, 1001}}, {3, FrameRate{25, 1}},
               {4, FrameRate{30000, 1001}}, {8, FrameRate{60, 1}},       {9, std::nullopt}};
  for (const auto& r : rates)
    EXPECT_EQ(parseSequenceHeader(sequenceHeader(720, 576, 2, r.code))->frameRate(), r.rate) << r.code;

  const Bytes cut = sequenceHeader(1920, 1080, 3, 4);
  EXPECT_FALSE(parseSequenceHeader(std::span(cut).first(SequenceHeader::kBytes - 1)));
}

TEST(Mpeg2Headers, ReadsThePictureAndGroupHeaders) {
  BitWriter picture;  // temporal_reference(10) picture_coding_type(3) vbv_delay(16) padding
  // 513 is 1000000001 in ten bits, so losing either end of this field, which crosses a byte
  // boundary, changes the result.
  picture.put(513, 10), picture.put(3, 3), picture.put(0xFFFF, 16), picture.put(0, 3);
  const auto p = parsePictureHeader(picture.take());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->temporalReference, 513);
  EXPECT_EQ(p->codingType, static_cast<std::uint8_t>(PictureType::B));
  EXPECT_EQ(p->vbvDelay, 0xFFFF);

  BitWriter group;  // time_code(25) closed_gop broken_link padding
  // 0x1234567 already fits in 25 bits, so the mask leaves it as it is. The two flags differ so
  // that swapping them would fail.
  group.put(0x1234567 & 0x1FFFFFF, 25), group.put(1, 1), group.put(0, 1), group.put(0, 5);
  const auto g = parseGroupHeader(group.take());
  ASSERT_TRUE(g);
  EXPECT_EQ(g->timeCode, 0x1234567u & 0x1FFFFFF);
  EXPECT_TRUE(g->closedGroup);
  EXPECT_FALSE(g->brokenLink);
  // Three bytes hold 24 bits, fewer than the 29 of the picture header's fields.
  EXPECT_FALSE(parsePictureHeader(Bytes{0x00, 0x0F, 0xFF}));
}

// id(4) profile_and_level(8) progressive_sequence chroma_format(2) ... low_delay
// frame_rate_extension_n(2) frame_rate_extension_d(5)
TEST(Mpeg2Headers, ReadsTheSequenceExtensionOnlyUnderItsId) {
  // The profile and level straddle two bytes: 0x14 is id 1 and then 4, and 0x8A begins with 8,
  // giving 0x48. Its remaining bits, 1 01 0, are the progressive flag, chroma format 1 and the
  // start of the size extension.
  const Bytes progressive = {0x14, 0x8A, 0x00, 0x01, 0x00, 0x80 | 0x20 | 0x03};
  const auto e = parseSequenceExtension(progressive);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->profileAndLevel, 0x48);
  EXPECT_TRUE(e->progressiveSequence);
  EXPECT_EQ(e->chromaFormat, 1);
  EXPECT_TRUE(e->lowDelay);
  EXPECT_EQ(e->frameRateExtensionN, 1);
  EXPECT_EQ(e->frameRateExtensionD, 3);
  EXPECT_EQ(extensionId(progressive), ExtensionId::Sequence);
  // At six bytes the input is longer than the five a picture coding extension needs below, so it
  // is the id that turns it away.
  EXPECT_FALSE(parsePictureCodingExtension(progressive));
}

TEST(Mpeg2Headers, ReadsHowLongAPictureCodingExtensionShowsItsPicture) {
  // id 8, f_codes 0xFFFF, then intra_dc_precision(2) picture_structure(2)
  // top_field_first frame_pred_frame_dct concealment q_scale_type
  // intra_vlc_format alternate_scan repeat_first_field chroma_420_type progressive_frame
  const struct {
    Bytes bytes;
    std::uint8_t structure;
    bool topFieldFirst, repeatFirstField, progressiveFrame;
    // A repeated first field adds one field, 2 + 1 = 3. In a progressive sequence whole frames
    // repeat instead: two frames (4 fields) with top_field_first clear, three (6 fields) with it
    // set.
    int fields, fieldsInProgressiveSequence;
  } cases[] = {
      {{0x8F, 0xFF, 0xF3, 0x41, 0x80}, 3, false, false, true, 2, 2},   // ffmpeg's progressive frame
      {{0x8F, 0xFF, 0xF3, 0xC3, 0x80}, 3, true, true, true, 3, 6},     // soft pulldown's three fields
      {{0x8F, 0xFF, 0xF3, 0x43, 0x80}, 3, false, true, true, 3, 4},    // bottom field first, repeated
      {{0x8F, 0xFF, 0xF1, 0x00, 0x00}, 1, false, false, false, 1, 1},  // a top field
  };
  for (const auto& c : cases) {
    const auto e = parsePictureCodingExtension(c.bytes);
    ASSERT_TRUE(e);
    // The last of the four f_codes is the high nibble of the third byte; the low nibble holds the
    // precision and the structure.
    EXPECT_EQ(e->fCodes[1][1], 0xF);
    EXPECT_EQ(e->pictureStructure, c.structure);
    EXPECT_EQ(e->framePicture(), c.structure == 3);
    EXPECT_EQ(e->topFieldFirst, c.topFieldFirst);
    EXPECT_EQ(e->repeatFirstField, c.repeatFirstField);
    EXPECT_EQ(e->progressiveFrame, c.progressiveFrame);
    EXPECT_EQ(e->shownFields(false), c.fields);
    EXPECT_EQ(e->shownFields(true), c.fieldsInProgressiveSequence);
  }
  // progressive_frame is the top bit of the fifth byte, so four bytes are not enough.
  EXPECT_FALSE(parsePictureCodingExtension(Bytes{0x8F, 0xFF, 0xF3, 0x41}));
}

}  // namespace
}  // namespace kx::mpeg2
