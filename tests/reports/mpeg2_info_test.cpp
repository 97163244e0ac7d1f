/*
 * Checks the lines reportMpeg2 writes for MPEG-2 video bytes. Small builders make sequence
 * headers, extensions and pictures, the tests join them into a payload, and mpeg2Lines runs the
 * report over it and returns the log lines to compare. The hand-made streams pin down state kept
 * from one header to the next, such as the picture count and whether the sequence has been
 * described. The last test sends real ffmpeg output down the same path and takes its expected
 * values from ffprobe.
 */
#include "reports/mpeg2_info.h"

#include <gtest/gtest.h>

#include "capture_log.h"
#include "media_tools.h"

namespace kx {
namespace {

using test::Bytes;
using test::concat;
using test::joined;
using test::Lines;

const Bytes kGuard = {0x00, 0x00, 0x01};
// Has seven significant hex digits, so the expected text 0ABCDEF0 also checks the padding to
// eight.
constexpr std::uint32_t kPts = 0x0ABCDEF0;

Lines mpeg2Lines(const Bytes& payload) {
  return test::linesOf(kGuard, payload,
                       [](std::span<const std::uint8_t> run, LogSink& log) { reportMpeg2(run, kPts, log); });
}

// 00 00 01 B3 | horizontal_size(12) vertical_size(12) | aspect(4) frame_rate_code(4)
// | bit_rate_value(18) marker(1) vbv_buffer_size(10) constrained(1) load_intra(1) load_non_intra(1)
Bytes sequenceHeader(unsigned width, unsigned height, unsigned aspect, unsigned rateCode, unsigned bitRateValue) {
  // The two 12-bit sizes share the sixth byte: 1920x1080 is 0x780 and 0x438, giving 78 04 38. The
  // 18-bit rate value is cut into 8, 8 and 2 bits: 73500 is 0x11F1C, giving 47 C7 and then 00 in
  // the top two bits, where 0x20 adds the marker. Arguments wider than their fields would spill
  // into the neighbouring ones.
  return {0x00,
          0x00,
          0x01,
          0xB3,
          static_cast<std::uint8_t>(width >> 4),
          static_cast<std::uint8_t>((width & 0xF) << 4 | height >> 8),
          static_cast<std::uint8_t>(height & 0xFF),
          static_cast<std::uint8_t>(aspect << 4 | rateCode),
          static_cast<std::uint8_t>(bitRateValue >> 10),
          static_cast<std::uint8_t>(bitRateValue >> 2 & 0xFF),
          static_cast<std::uint8_t>((bitRateValue & 3) << 6 | 0x20),
          0x00};
}
// Aspect 3 is 16:9, rate code 4 is 29.97, and 73500 units of 400 bps make 29400000 bps, as
// kHdLines expects.
const Bytes kHdSequence = sequenceHeader(1920, 1080, 3, 4, 73500);

// 00 00 01 B5 | id 1, profile_and_level 0x48 | progressive_sequence(bit 3), chroma 4:2:0 | ...
Bytes sequenceExtension(unsigned progressive) {
  // The profile and level byte 0x48 straddles two bytes: its 4 ends 0x14 and its 8 begins 0x82.
  // With progressive set to 1 the second byte becomes 0x8A; other values than 0 and 1 would
  // disturb the bits above.
  return {0x00, 0x00, 0x01, 0xB5, 0x14, static_cast<std::uint8_t>(0x82 | progressive << 3), 0x00, 0x01, 0x00, 0x00};
}

// 00 00 01 00 | temporal_reference(10) picture_coding_type(3) vbv_delay(16) ...
Bytes picture(unsigned type) {
  // The type sits in bits 5 to 3, so picture(1) gives 0x0F and picture(7) gives 0x3F. The one bits
  // after it fill vbv_delay, and temporal_reference stays 0.
  return {0x00, 0x00, 0x01, 0x00, 0x00, static_cast<std::uint8_t>(type << 3 | 0x07), 0xFF, 0xF8};
}

// 00 00 01 B5 | id 8, f_code ... (five bytes)
const Bytes kCodingExtension = {0x00, 0x00, 0x01, 0xB5, 0x8F, 0xFF, 0xF3, 0x41, 0x80};

// The first six lines come from the sequence header, the last from the sequence extension. Tests
// that send a header alone therefore expect six lines.
const Lines kHdLines = {"   Sequence Header found",   "   0 frames before first Sequence Header",
                        "   size = 1920x1080",        "   Aspect ratio = 16:9",
                        "   Frame rate = 29.97",      "  Sequence header bitrate = 29400000 bps",
                        "   Progressive Sequence = 0"};
const Lines kPtsLine = {"   First Video PTS = 0ABCDEF0"};
// The size, aspect, frame rate and bitrate lines, without the two opening lines. A further
// sequence header that arrives before the extension repeats just these four.
const Lines kHdFields(kHdLines.begin() + 2, kHdLines.begin() + 6);

TEST(reportMpeg2, DescribesTheSequenceAndPrintsThePtsAtTheSecondPicture) {
  const Bytes pictures = joined({picture(1), kCodingExtension, picture(3), kCodingExtension});
  // Pictures are counted by their coding extensions, not by their start codes: three bare
  // extensions give "3 frames before". The Progressive Sequence line closes the description, so a
  // sequence header that follows it adds no size, aspect or rate lines, while the count towards
  // the PTS runs on. The last case drops the two leading zeros of the first start code and still
  // expects the full report, so the search must begin as if zeros had come before the run.
  const struct {
    const char* name;
    Bytes payload;
    Lines lines;
  } cases[] = {
      {"typical stream", joined({kHdSequence, sequenceExtension(0), pictures}), concat({kHdLines, kPtsLine})},
      {"one picture only", joined({kHdSequence, sequenceExtension(0), picture(1), kCodingExtension}), kHdLines},
      {"second picture cut before b4",
       joined({kHdSequence, sequenceExtension(0), picture(1), kCodingExtension,
               Bytes(kCodingExtension.begin(), kCodingExtension.end() - 2)}),
       kHdLines},
      {"three pictures before the sequence header",
       joined({kCodingExtension, kCodingExtension, kCodingExtension, kHdSequence, sequenceExtension(1)}),
       {"   Sequence Header found", "   3 frames before first Sequence Header", "   size = 1920x1080",
        "   Aspect ratio = 16:9", "   Frame rate = 29.97", "  Sequence header bitrate = 29400000 bps",
        "   Progressive Sequence = 1"}},
      {"sequence extension before the first sequence header", joined({sequenceExtension(1), kHdSequence, pictures}),
       concat({{"   Progressive Sequence = 1", "   Sequence Header found", "   0 frames before first Sequence Header"},
               kPtsLine})},
      {"second sequence header before the extension",
       joined({sequenceHeader(720, 576, 2, 3, 25000), kHdSequence, sequenceExtension(0)}),
       concat({{"   Sequence Header found", "   0 frames before first Sequence Header", "   size = 720x576",
                "   Aspect ratio = 4:3", "   Frame rate = 25", "  Sequence header bitrate = 10000000 bps"},
               kHdFields,
               {"   Progressive Sequence = 0"}})},
      {"second sequence header after the extension, PTS counted on",
       joined({kHdSequence, sequenceExtension(0), picture(1), kCodingExtension, kHdSequence, sequenceExtension(1),
               picture(1), kCodingExtension}),
       concat({kHdLines, kPtsLine})},
      {"start code completed against the empty window",
       joined({Bytes(kHdSequence.begin() + 2, kHdSequence.end()), sequenceExtension(0)}), kHdLines},
  };
  for (const auto& c : cases) EXPECT_EQ(mpeg2Lines(c.payload), c.lines) << c.name;
}

// A start code that completes inside header bytes does not cut the header:
// its 00 00 01 are header bytes, its last byte is not, and its own header is
// read once the first one has ended. Here a sequence header cut after b2 by
// a picture: the 00 00 01 00 give the aspect, frame rate and bit rate, and
// the picture header is read a byte late.
TEST(reportMpeg2, AStartCodeInsideHeaderBytesWaitsForTheHeaderToEnd) {
  // Keeps 00 00 01 B3 and the three size bytes, so the size is still right while the later fields
  // come from the picture's bytes. The picture's own header is then read from 0F FF instead of 00
  // 0F, and bits 5 to 3 of FF give the type 7 instead of 1.
  const Bytes cutSequence(kHdSequence.begin(), kHdSequence.begin() + 7);
  EXPECT_EQ(mpeg2Lines(joined({cutSequence, picture(1)})),
            (Lines{"   Sequence Header found", "   0 frames before first Sequence Header", "   size = 1920x1080",
                   "   Aspect ratio = forbidden", "   Frame rate = forbidden", "  Sequence header bitrate = 409600 bps",
                   "   illegal picture_coding_type = 7"}));
}

TEST(reportMpeg2, PrintsTheWordsOfTheAspectAndFrameRateCodes) {
  const struct {
    unsigned aspect, rateCode;
    Lines lines;
  } cases[] = {
      {0, 0, {"   Aspect ratio = forbidden", "   Frame rate = forbidden"}},
      {1, 1, {"   Aspect ratio = square samples", "   Frame rate = 23.976"}},
      {2, 2, {"   Aspect ratio = 4:3", "   Frame rate = 24"}},
      {4, 3, {"   Aspect ratio = 2.21:1", "   Frame rate = 25"}},
      {5, 5, {"   Aspect ratio = reserved", "   Frame rate = 30"}},
      {15, 6, {"   Aspect ratio = reserved", "   Frame rate = 50"}},
      {3, 7, {"   Aspect ratio = 16:9", "   Frame rate = 59.94"}},
      {3, 8, {"   Aspect ratio = 16:9", "   Frame rate = 60"}},
      {3, 9, {"   Aspect ratio = 16:9", "   Frame rate = reserved"}},
      {3, 15, {"   Aspect ratio = 16:9", "   Frame rate = reserved"}},
  };
  for (const auto& c : cases) {
    const Lines lines = mpeg2Lines(sequenceHeader(1920, 1080, c.aspect, c.rateCode, 73500));
    // Stops the test before the iterators below could run past the end. Entries 3 and 4 are the
    // aspect and frame rate lines.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(Lines(lines.begin() + 3, lines.begin() + 5), c.lines) << c.aspect << " " << c.rateCode;
  }
}

// The largest 18-bit value, 0x3FFFF or 262143, gives 104857200 bps. No extension follows the
// header, so the bitrate is the last line and back() finds it.
TEST(reportMpeg2, MultipliesTheBitRateValueBy400) {
  const struct {
    unsigned value;
    const char* line;
  } cases[] = {
      {73500, "  Sequence header bitrate = 29400000 bps"},
      {0x3FFFF, "  Sequence header bitrate = 104857200 bps"},
      {0, "  Sequence header bitrate = 0 bps"},
  };
  for (const auto& c : cases) EXPECT_EQ(mpeg2Lines(sequenceHeader(1920, 1080, 3, 4, c.value)).back(), c.line);
}

// Types 1, 2 and 3 pass silently; 0, 4 and 7 are warned about in stream order. The first stream
// has no sequence header at all, which shows that the check does not wait for one.
TEST(reportMpeg2, WarnsAboutIllegalPictureCodingTypesAnywhere) {
  EXPECT_EQ(mpeg2Lines(joined({picture(4), picture(0), picture(1), picture(2), picture(3), picture(7)})),
            (Lines{"   illegal picture_coding_type = 4", "   illegal picture_coding_type = 0",
                   "   illegal picture_coding_type = 7"}));
  EXPECT_EQ(mpeg2Lines(joined({kHdSequence, sequenceExtension(0), picture(4)})),
            concat({kHdLines, {"   illegal picture_coding_type = 4"}}));
}

TEST(reportMpeg2, WritesNothingForEmptyOrCutRuns) {
  EXPECT_EQ(mpeg2Lines({}), Lines{});
  // Six bytes end before the low byte of the height. The two opening lines depend on the start
  // code alone and are still written, but no size is.
  EXPECT_EQ(mpeg2Lines(Bytes(kHdSequence.begin(), kHdSequence.begin() + 6)),
            (Lines{"   Sequence Header found", "   0 frames before first Sequence Header"}));
  test::CaptureLog log;
  // An empty run that still points at a real header: reading even one byte in spite of the length
  // would find the start of a sequence.
  reportMpeg2(std::span(kHdSequence).first(0), kPts, log);
  EXPECT_EQ(log.lines, Lines{});
}

// The first chunk of ffmpeg's mpeg2video output against what ffprobe reads
// from the same stream.
TEST(reportMpeg2, DescribesFfmpegEncoderOutput) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const struct {
    const char* size;
    const char* rate;
    const char* aspect;
    const char* bitRate;
    bool interlaced;
  } cases[] = {
      {"176x144", "30000/1001", "16:9", "1500k", true},
      {"352x288", "25", "4:3", "3M", false},
      {"320x240", "24000/1001", "4:3", "2M", false},
  };
  // Maps ffprobe's fractions to the report's words. at() throws for a rate not listed here, so a
  // new case with another rate needs an entry too.
  const std::map<std::string, std::string> rateWords = {
      {"24000/1001", "23.976"}, {"25/1", "25"}, {"30000/1001", "29.97"}};
  std::vector<test::Encoding> encodings;
  // The minimum and maximum rates equal the target, which asks for a constant bitrate. The file
  // number is the count before the push, so names run from reports-0.m2v and match the index in
  // cases.
  for (const auto& c : cases)
    encodings.push_back({std::string("color=c=gray:size=") + c.size + ":rate=" + c.rate,
                         std::string("-frames:v 4 -c:v mpeg2video -b:v ") + c.bitRate + " -minrate " + c.bitRate +
                             " -maxrate " + c.bitRate + " -bufsize 500k -aspect " + c.aspect +
                             (c.interlaced ? " -flags +ildct+ilme" : "") + " -f mpeg2video",
                         "reports-" + std::to_string(encodings.size()) + ".m2v"});
  const auto files = test::encode(encodings);
  for (std::size_t i = 0; i < encodings.size(); ++i) {
    // Not const, because operator[] may insert. An entry ffprobe did not report becomes an empty
    // string and shows up as a differing line.
    auto probe = test::probeStream(files[i]);
    const Lines expected = {
        "   Sequence Header found",
        "   0 frames before first Sequence Header",
        "   size = " + probe["width"] + "x" + probe["height"],
        "   Aspect ratio = " + probe["display_aspect_ratio"],
        "   Frame rate = " + rateWords.at(probe["r_frame_rate"]),
        "  Sequence header bitrate = " + probe["bit_rate"] + " bps",
        std::string("   Progressive Sequence = ") + (probe["field_order"] == "progressive" ? "1" : "0")};
    // Confirms that ffmpeg really coded the stream as the case asked, so that the expected
    // Progressive Sequence value is tested both ways.
    EXPECT_EQ(probe["field_order"] != "progressive", cases[i].interlaced) << cases[i].size;
    const Lines lines = mpeg2Lines(test::firstChunk(files[i], 2010));
    // More lines may follow, such as the PTS after a second picture, so only the seven describing
    // the sequence are compared.
    ASSERT_GE(lines.size(), expected.size()) << cases[i].size;
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 7), expected) << cases[i].size;
  }
}

}  // namespace
}  // namespace kx
