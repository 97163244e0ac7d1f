/*
 * Uses ffprobe and ffmpeg as outside readers of the program stream fixtures. The first test probes
 * ready-made media files. The second takes elementary streams from mediaFile, muxes them with
 * PsBuilder, saves the result and has ffmpeg copy the streams back out for comparison with the
 * bytes put in. Both are skipped where ffmpeg is not installed, so such a run checks nothing here.
 */
#include "fixtures/ffmpeg_media.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/ps_builder.h"

namespace kx::fixtures {
namespace {

using Streams = std::vector<ProbedStream>;

TEST(FfmpegMedia, VobsCarryTheirStreamsAtTheDvdIds) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const struct {
    Media media;
    Streams streams;
  } cases[] = {
      {Media::DvdMpeg2TwoAc3, {{0, "mpeg2video", 0x1E0}, {1, "ac3", 0x80}, {2, "ac3", 0x81}}},
      {Media::DvdH264Dts, {{0, "h264", 0x1E2}, {1, "dts", 0x88}}},
  };
  for (const auto& c : cases) {
    const std::string& vob = mediaFile(c.media);
    EXPECT_EQ(ffprobeStreams(vob), c.streams) << vob;
    EXPECT_EQ(readBytes(vob).size() % kPackSize, 0u) << vob;
  }
}

// The builder's packs carry real streams so that ffmpeg finds each at its id
// and copies out exactly the bytes put in.
TEST(FfmpegMedia, BuiltProgramStreamReadsBackThroughFfmpeg) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const struct {
    Kind kind;
    std::uint8_t id;
    Media media;
    const char* codec;
    const char* copyFormat;  // nullptr: ffmpeg's copy is not the carried bytes
  } cases[] = {
      {Kind::Mpeg2Video, 0xE0, Media::Mpeg2Video, "mpeg2video", "mpeg2video"},
      {Kind::H264Video, 0xE2, Media::H264Video, "h264", "h264"},
      {Kind::Ac3, 0x80, Media::Ac3, "ac3", "ac3"},
      {Kind::Dts, 0x88, Media::Dts, "dts", "dts"},
      {Kind::Lpcm, 0xA0, Media::Lpcm, "pcm_dvd", nullptr},
      {Kind::Eac3, 0xC0, Media::Eac3, "eac3", "eac3"},
      {Kind::Mlp, 0xB1, Media::Mlp, "truehd", "mlp"},  // ffmpeg names all of 0xB0-0xBF truehd
  };
  std::vector<std::vector<std::uint8_t>> data;
  std::vector<Track> tracks;
  for (const auto& c : cases) data.push_back(readBytes(mediaFile(c.media)));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    tracks.push_back({cases[i].kind, cases[i].id, data[i], {.dts = isVideo(cases[i].kind)}});
  PsBuilder b;
  mux(b, tracks);
  const std::string path = mediaDir() + "built.evo";
  b.save(path);
  EXPECT_EQ(readBytes(path).size(), b.packCount() * kPackSize);

  const Streams probed = ffprobeStreams(path);
  // The one extra stream is the navigation one. The exact count also catches a stream that ffmpeg
  // finds beyond the muxed ones.
  ASSERT_EQ(probed.size(), std::size(cases) + 1);
  EXPECT_EQ(probed[0], (ProbedStream{0, "dvd_nav_packet", 0x1BF}));  // ffmpeg reads the navigation packs too
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // ffprobe reports video under the low bits of its start code, so 0xE2 appears as 0x100 | 0xE2
    // = 0x1E2, while a private sub-stream keeps its bare id, such as 0x80.
    const std::uint32_t id = isVideo(c.kind) ? 0x100u | c.id : c.id;
    const auto found = std::find_if(probed.begin(), probed.end(), [&](const auto& s) { return s.id == id; });
    ASSERT_NE(found, probed.end()) << c.codec;
    EXPECT_EQ(found->codec, c.codec);
    // LPCM has no copy format, so only its id and codec name are checked.
    if (c.copyFormat) {
      EXPECT_EQ(ffmpegCopyStream(path, found->index, c.copyFormat), data[i]) << c.codec;
    }
  }
}

}  // namespace
}  // namespace kx::fixtures
