// The rebuilt file of an ffmpeg-made VOB, read back by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fixtures/ffmpeg_media.h"
#include "fixtures/headless_session.h"
#include "rebuild_fixture.h"
#include "runs/rebuild_run.h"
#include "model/boxes.h"

namespace kx::test {
namespace {

int indexOf(const std::vector<fixtures::ProbedStream>& streams, std::uint32_t id) {
  for (const auto& s : streams)
    if (s.id == id) return s.index;
  return -1;
}

// Read EVO of `vob`, then Rebuild into `dir` with `droppedBox` unchecked;
// returns the rebuilt file's path.
std::string rebuildWithout(const std::string& vob, int droppedBox, const ScratchDir& dir) {
  fixtures::HeadlessSession session;
  session.readEvo(vob);
  session.window.setBoxChecked(droppedBox, false);
  session.window.setEditText(Edit::Workdir, dir.at(""));
  runRebuild(session.ctx);
  return dir.at(session.state.evoBaseName + ".rebuilt.EVO");
}

TEST(RebuildOracle, FfprobeSeesTheKeptStreamsUnderTheirNewIds) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const std::string vob = fixtures::mediaFile(fixtures::Media::DvdMpeg2TwoAc3);  // 0xE0, AC-3 0x80 and 0x81
  ScratchDir dir;
  const std::string rebuilt = rebuildWithout(vob, audioBox(0), dir);
  const auto streams = fixtures::ffprobeStreams(rebuilt);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[indexOf(streams, 0x1E0)].codec, "mpeg2video");
  ASSERT_GE(indexOf(streams, 0x80), 0);
  EXPECT_EQ(streams[indexOf(streams, 0x80)].codec, "ac3");
  // What was stream 0x81 is now 0x80, byte for byte; the video is untouched.
  const auto source = fixtures::ffprobeStreams(vob);
  EXPECT_EQ(fixtures::ffmpegCopyStream(rebuilt, indexOf(streams, 0x80), "ac3"),
            fixtures::ffmpegCopyStream(vob, indexOf(source, 0x81), "ac3"));
  EXPECT_EQ(fixtures::ffmpegCopyStream(rebuilt, indexOf(streams, 0x1E0), "mpeg2video"),
            fixtures::ffmpegCopyStream(vob, indexOf(source, 0x1E0), "mpeg2video"));
}

// Packs of `source` that open with a system header in front of a packet of
// the stream `id` (a video stream id, or an AC-3 sub-stream id).
int systemHeadersInFrontOf(const Bytes& source, std::uint32_t id) {
  int found = 0;
  for (std::size_t at = 0; at + kPack <= source.size(); at += kPack) {
    const std::uint8_t* p = source.data() + at;
    if (p[17] != 0xBB) continue;
    const std::uint8_t* packet = p + 20 + (p[18] << 8 | p[19]);
    const std::uint32_t stream = packet[3] == 0xBD ? packet[9 + packet[8]] : 0x100u | packet[3];
    found += stream == id;
  }
  return found;
}

TEST(RebuildOracle, APackOpeningWithASystemHeaderFollowsTheBoxOfThePacketBehindIt) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const struct {
    fixtures::Media media;
    int droppedBox;
    std::uint32_t dropped;
    // Source id and the id it has in the rebuilt file, for every kept stream.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;
  } cases[] = {
      {fixtures::Media::DvdMpeg2ThreeAc3, audioBox(1), 0x81, {{0x1E0, 0x1E0}, {0x80, 0x80}, {0x82, 0x81}}},
      {fixtures::Media::DvdTwoMpeg2, videoBox(0), 0x1E0, {{0x1E1, 0x1E0}, {0x80, 0x80}}},
  };
  for (const auto& c : cases) {
    const std::string vob = fixtures::mediaFile(c.media);
    ASSERT_GT(systemHeadersInFrontOf(fixtures::readBytes(vob), c.dropped), 0) << vob;
    ScratchDir dir;
    const std::string rebuilt = rebuildWithout(vob, c.droppedBox, dir);
    const std::string decodeLog = dir.at("decode.log");
    EXPECT_EQ(fixtures::runTool({"ffmpeg", "-nostdin", "-v", "error", "-i", rebuilt, "-f", "null", "-"}, decodeLog), 0);
    EXPECT_TRUE(fixtures::readBytes(decodeLog).empty()) << vob << " decodes with errors";
    const auto streams = fixtures::ffprobeStreams(rebuilt);
    const auto source = fixtures::ffprobeStreams(vob);
    ASSERT_EQ(streams.size(), c.kept.size()) << vob;
    for (const auto& [from, to] : c.kept) {
      ASSERT_GE(indexOf(streams, to), 0) << vob << " " << std::hex << to;
      const std::string format = from >= 0x1E0 ? "mpeg2video" : "ac3";
      EXPECT_EQ(fixtures::ffmpegCopyStream(rebuilt, indexOf(streams, to), format),
                fixtures::ffmpegCopyStream(vob, indexOf(source, from), format))
          << vob << " " << std::hex << from;
    }
  }
}

}  // namespace
}  // namespace kx::test
