// Read EVO on VOB files that ffmpeg wrote: the streams found must be exactly
// the streams ffprobe lists.
#include <gtest/gtest.h>

#include <set>

#include "fixtures/ffmpeg_media.h"
#include "fixtures/headless_session.h"

namespace kx::test {
namespace {

// The "found!" line the scanner writes for a stream ffprobe reports.
std::string foundLine(const fixtures::ProbedStream& s) {
  const std::uint32_t id = s.id & 0xFF;
  if (s.id >= 0x1E0 && s.id <= 0x1E1) return "MPEG-2 video stream " + std::to_string(id & 1) + " found!";
  if (s.id >= 0x1E2 && s.id <= 0x1E3) return "H.264 video stream " + std::to_string(id & 1) + " found!";
  if (s.id >= 0x80 && s.id <= 0x87) return "DD audio stream " + std::to_string(id & 7) + " found!";
  if (s.id >= 0x88 && s.id <= 0x8F) return "DTS HD audio stream " + std::to_string(id & 7) + " found!";
  if (s.id >= 0xA0 && s.id <= 0xA7) return "LPCM audio stream " + std::to_string(id & 15) + " found!";
  return "unexpected stream " + s.codec;
}

TEST(ScanFfmpegVob, FindsExactlyTheStreamsFfprobeLists) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  for (auto media : {fixtures::Media::DvdMpeg2TwoAc3, fixtures::Media::DvdH264Dts}) {
    const std::string path = fixtures::mediaFile(media);
    std::multiset<std::string> expected;
    for (const auto& s : fixtures::ffprobeStreams(path)) expected.insert(foundLine(s));
    ASSERT_GE(expected.size(), 2u);

    fixtures::HeadlessSession session;
    session.readEvo(path);
    std::multiset<std::string> found;
    for (const auto& line : session.window.lines)
      if (line.size() > 7 && line.ends_with(" found!")) found.insert(line);
    EXPECT_EQ(found, expected) << path;
    EXPECT_GT(session.state.frameCounts[0], 0) << path;
  }
}

}  // namespace
}  // namespace kx::test
