// The rebuilt file of an ffmpeg-made VOB, read back by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include "fixtures/ffmpeg_media.h"
#include "rebuild_fixture.h"
#include "runs/rebuild_run.h"
#include "scan/read_evo_run.h"
#include "shared/boxes.h"
#include "shared/headless_window.h"
#include "shared/source_selection.h"

namespace kx::test {
namespace {

int indexOf(const std::vector<fixtures::ProbedStream>& streams, std::uint32_t id) {
  for (const auto& s : streams)
    if (s.id == id) return s.index;
  return -1;
}

TEST(RebuildOracle, FfprobeSeesTheKeptStreamsUnderTheirNewIds) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const std::string vob = fixtures::mediaFile(fixtures::Media::DvdMpeg2TwoAc3);  // 0xE0, AC-3 0x80 and 0x81
  ScratchDir dir;
  ProgramState state;
  HeadlessWindow window;
  RunContext ctx{state, window};
  window.setEditText(Edit::EvoFile, vob);
  EVOadj(ctx);
  bCheckClick(ctx);
  window.setBoxChecked(audioBox(0), false);
  window.setEditText(Edit::Workdir, dir.file(""));

  bRebuildClick(ctx);

  const std::string rebuilt = dir.file(state.EvoBaseName + ".rebuilt.EVO");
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

}  // namespace
}  // namespace kx::test
