#include "reports/h264_info.h"

#include <gtest/gtest.h>

#include "capture_log.h"
#include "media_tools.h"

namespace kx {
namespace {

using test::Bytes;
using test::concat;
using test::joined;
using test::Lines;

// Before the run these bytes would complete a start code with the payload's first byte. Behind it,
// a parameter set cut before level_idc would take the first 00 as its level and log "Level = 00".
const Bytes kGuard = {0x00, 0x00, 0x01};
// The PTS is passed in, not read from the payload. It is printed as eight hexadecimal digits, and
// this value shows that leading zeros are kept.
constexpr std::uint32_t kPts = 0x00C0FFEE;

Lines h264Lines(const Bytes& payload) {
  return test::linesOf(kGuard, payload,
                       [](std::span<const std::uint8_t> run, LogSink& log) { reportH264(run, kPts, log); });
}

// 00 00 00 01 09 | primary_pic_type(3) rbsp_stop_bit ...
Bytes delimiter(unsigned primaryPicType) {
  return {0x00, 0x00, 0x00, 0x01, 0x09, static_cast<std::uint8_t>(primaryPicType << 5 | 0x10)};
}

// 00 00 00 01 <nal header> | profile_idc | constraint_set0..5 flags, reserved | level_idc | ...
Bytes parameterSet(unsigned profile, unsigned level, bool constraintSet3 = false, std::uint8_t nalHeader = 0x67) {
  // The flags byte 0xC0 sets constraint flags 0 and 1, and 0xD0 adds flag 3. Profile and level are
  // cut to one byte, so they must not exceed 255. The header 0x67 is NAL type 7 with nal_ref_idc
  // 3; 0x27 and 0x47 are the same type with 1 and 2.
  return {0x00,
          0x00,
          0x00,
          0x01,
          nalHeader,
          static_cast<std::uint8_t>(profile),
          static_cast<std::uint8_t>(constraintSet3 ? 0xD0 : 0xC0),
          static_cast<std::uint8_t>(level),
          0xAC,
          0xD9};
}

// Header 0x65 is an IDR slice, yet the cases also put it behind delimiters of type 1 and still
// expect those units to count as coming before the first I. The delimiter decides, not the slice.
const Bytes kSlice = {0x00, 0x00, 0x00, 0x01, 0x65, 0x88, 0x84, 0x00, 0x33};
const Lines kPtsLine = {"   First Video PTS = 00C0FFEE"};

TEST(reportH264, CountsAccessUnitsBeforeTheFirstIAndPrintsThePtsAtTheNext) {
  const Bytes high41 = parameterSet(100, 41);
  const Lines highLines = {"   High Profile", "   Level = 41"};
  // Lines follow the order of the stream. In the second case two delimiters of type 1 are counted,
  // type 0 writes the 2, the parameter set adds profile and level, and the closing type 2 brings
  // out the PTS. Three delimiters of type 0 give the PTS line once, and a second parameter set
  // adds nothing.
  const struct {
    const char* name;
    Bytes payload;
    Lines lines;
  } cases[] = {
      {"I access unit first", joined({delimiter(0), high41, kSlice, delimiter(1), kSlice}),
       concat({{"   0 frames before first I-frame"}, highLines, kPtsLine})},
      {"two P access units first",
       joined({delimiter(1), kSlice, delimiter(1), kSlice, delimiter(0), high41, delimiter(2)}),
       concat({{"   2 frames before first I-frame"}, highLines, kPtsLine})},
      {"nothing after the first I", joined({delimiter(1), delimiter(0), high41, kSlice}),
       concat({{"   1 frames before first I-frame"}, highLines})},
      {"a second I access unit", joined({delimiter(0), delimiter(0), delimiter(0)}),
       concat({{"   0 frames before first I-frame"}, kPtsLine})},
      {"no delimiters", joined({high41, kSlice}), highLines},
      {"second parameter set", joined({high41, parameterSet(66, 30)}), highLines},
      {"parameter set with nal_ref_idc 1", parameterSet(77, 30, false, 0x27), {"   Main Profile", "   Level = 30"}},
      {"parameter set with nal_ref_idc 2 not recognised", parameterSet(77, 30, false, 0x47), {}},
      {"delimiter with nal_ref_idc not 0 not recognised", {0x00, 0x00, 0x01, 0x29, 0x10}, {}},
      {"start code completed against the empty window", {0x01, 0x09, 0x10}, {"   0 frames before first I-frame"}},
      {"parameter set cut before level_idc", Bytes(high41.begin(), high41.begin() + 7), {"   High Profile"}},
  };
  for (const auto& c : cases) EXPECT_EQ(h264Lines(c.payload), c.lines) << c.name;
}

TEST(reportH264, NamesProfileAndLevel) {
  // Level 11 becomes 1b when constraint flag 3 is set, as the first two rows show; the flag leaves
  // levels 30 and 12 as they are. Levels are padded to two digits, so 9 is printed as 09, while
  // 255 keeps its three.
  const struct {
    unsigned profile, level;
    bool constraintSet3;
    Lines lines;
  } cases[] = {
      {66, 11, true, {"   Baseline Profile", "   Level = 1b"}},
      {66, 11, false, {"   Baseline Profile", "   Level = 11"}},
      {77, 9, false, {"   Main Profile", "   Level = 09"}},
      {88, 30, true, {"   Extended Profile", "   Level = 30"}},
      {100, 41, false, {"   High Profile", "   Level = 41"}},
      {110, 51, false, {"   High 10 Profile", "   Level = 51"}},
      {122, 12, true, {"   High 4:2:2 Profile", "   Level = 12"}},
      {144, 0, false, {"   High 4:4:4 Profile", "   Level = 00"}},
      {244, 255, false, {"   Unknown Profile", "   Level = 255"}},
      {0, 62, false, {"   Unknown Profile", "   Level = 62"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(h264Lines(parameterSet(c.profile, c.level, c.constraintSet3)), c.lines) << c.profile << " " << c.level;
}

TEST(reportH264, WritesNothingForEmptyRuns) {
  EXPECT_EQ(h264Lines({}), Lines{});
  const Bytes payload = delimiter(0);
  test::CaptureLog log;
  reportH264(std::span(payload).first(0), kPts, log);
  EXPECT_EQ(log.lines, Lines{});
}

// The first chunk of libx264 output with access unit delimiters against what
// ffprobe reads from the same stream.
TEST(reportH264, DescribesLibx264Output) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const struct {
    const char* profile;
    const char* level;
    const char* size;
    const char* probedLevel;
    const char* levelLine;
  } cases[] = {
      {"high", "4.1", "320x240", "41", "   Level = 41"},
      {"main", "3.0", "176x144", "30", "   Level = 30"},
      {"baseline", "1b", "128x96", "11", "   Level = 1b"},  // level_idc 11 with constraint_set3_flag
  };
  // The keys are ffprobe's profile names. Constrained Baseline shares profile_idc 66 with Baseline
  // and differs by a constraint flag, which the report's profile line does not show. A name not
  // listed makes at() throw and fails the test.
  const std::map<std::string, std::string> profileLines = {
      {"High", "   High Profile"}, {"Main", "   Main Profile"}, {"Constrained Baseline", "   Baseline Profile"}};
  std::vector<test::Encoding> encodings;
  for (const auto& c : cases)
    encodings.push_back({std::string("color=c=gray:size=") + c.size + ":rate=25",
                         std::string("-frames:v 4 -pix_fmt yuv420p -c:v libx264 -profile:v ") + c.profile + " -level " +
                             c.level + " -x264opts aud=1 -f h264",
                         "reports-" + std::to_string(encodings.size()) + ".h264"});
  const auto files = test::encode(encodings);
  for (std::size_t i = 0; i < encodings.size(); ++i) {
    auto probe = test::probeStream(files[i]);
    // For 1b ffprobe has to say 11, which proves that the encoder wrote level_idc 11 and that the
    // report found 1b through the flag.
    EXPECT_EQ(probe["level"], cases[i].probedLevel) << cases[i].profile;
    const Lines lines = h264Lines(test::firstChunk(files[i], 2010));
    // Must stop the test here, since the next check steps three lines past begin().
    ASSERT_GE(lines.size(), 3u) << cases[i].profile;
    // Just the first three lines are compared, because a PTS line follows if the chunk reaches the
    // next access unit.
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3),
              (Lines{"   0 frames before first I-frame", profileLines.at(probe["profile"]), cases[i].levelLine}))
        << cases[i].profile;
  }
}

}  // namespace
}  // namespace kx
