// Read EVO's frame counts against the pictures ffprobe decodes, on sources
// that ffmpeg made and on one whose packets cut every picture start code.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>

#include "fixtures/ffmpeg_media.h"
#include "fixtures/headless_session.h"
#include "fixtures/ps_builder.h"
#include "media_tools.h"

namespace kx::test {
namespace {

// The frames ffprobe decodes in the first video stream of `path`.
int ffprobeFrames(const std::string& path) {
  const std::string listing = path + ".frames";
  fixtures::runTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                     "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path},
                    listing);
  std::ifstream in(listing);
  // Stays -1 if the listing cannot be opened, a value that no count of pictures can equal.
  int frames = -1;
  in >> frames;
  return frames;
}

// Reads the file in a session of its own, so no count carries over from another source, and
// returns the count of the first slot.
std::int32_t readEvoFrames(const std::string& path) {
  fixtures::HeadlessSession session;
  session.readEvo(path);
  return session.state.frameCounts[0];
}

// The duration in seconds is appended to this text. At 25 frames a second the shortest source, 6
// seconds, has about 150 frames, well over the 100 asked for below.
constexpr const char* kVideo = "testsrc=size=176x144:rate=25:duration=";

TEST(FrameCountOracle, ReadEvoCountsThePicturesFfprobeDecodes) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const auto paths = encode({
      {std::string(kVideo) + "7", "-c:v mpeg2video -g 1 -b:v 2M -f vob", "intra.vob"},
      {std::string(kVideo) + "9", "-c:v mpeg2video -bf 2 -g 6 -b:v 2M -f vob", "bframes.vob"},
      {std::string(kVideo) + "9.6", "-c:v mpeg2video -b:v 1M -f vob", "plain.vob"},
      {std::string(kVideo) + "6", "-c:v libx264 -preset ultrafast -x264opts aud=1 -bf 2 -pix_fmt yuv420p -f vob",
       "h264.vob"},
  });
  for (const auto& path : paths) {
    const int frames = ffprobeFrames(path);
    // Without this check two counts of zero would agree and the comparison would prove nothing.
    ASSERT_GT(frames, 100) << path;
    EXPECT_EQ(readEvoFrames(path), frames) << path;
  }
}

TEST(FrameCountOracle, AStartCodeCutBetweenTwoPacketsCountsOnce) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const auto es = fixtures::readBytes(fixtures::mediaFile(fixtures::Media::Mpeg2Video));
  const Bytes picture = {0, 0, 1, 0};
  // Packets end one, two or three bytes into each picture start code, and
  // every 1,900 bytes between them.
  std::vector<std::size_t> cuts;
  std::size_t pictures = 0;
  // The remainder moves the cut on by one byte from picture to picture: codes found at 100, 5000
  // and 9000 give the cuts 101, 5002 and 9003. The cuts come out in rising order, which the packet
  // loop relies on.
  for (auto at = std::search(es.begin(), es.end(), picture.begin(), picture.end()); at != es.end();
       at = std::search(at + 1, es.end(), picture.begin(), picture.end()))
    cuts.push_back(static_cast<std::size_t>(at - es.begin()) + 1 + pictures++ % 3);
  // With 25 pictures each of the three cut positions occurs at least eight times.
  ASSERT_GE(pictures, 25u);
  // The last cut is the end of the stream, so the bytes after the last start code are written too.
  cuts.push_back(es.size());

  fixtures::PsBuilder b;
  b.navPack(0, 1);
  std::size_t at = 0;
  for (const std::size_t cut : cuts)
    for (; at < cut;) {
      // A stretch of 4000 bytes becomes packets of 1900, 1900 and 200, the last ending exactly at
      // the cut.
      const std::size_t length = std::min<std::size_t>(cut - at, 1900);
      b.beginPack();
      b.pes(0xE0, {}, std::span(es).subspan(at, length));
      at += length;
    }
  const std::string source = fixtures::mediaDir() + "cut.vob";
  b.save(source);
  EXPECT_EQ(static_cast<std::size_t>(readEvoFrames(source)), pictures);
  EXPECT_EQ(ffprobeFrames(source), static_cast<int>(pictures));
}

}  // namespace
}  // namespace kx::test
