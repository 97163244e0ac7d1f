// Demux checked against ffmpeg, an independent demuxer: kestrix-cli demuxes
// a DVD VOB that ffmpeg wrote, and every output must equal ffmpeg's own
// stream copy of the same stream.
#include <gtest/gtest.h>

#include "demux_support.h"
#include "fixtures/ffmpeg_media.h"

namespace kx::test {
namespace {

using namespace kx::fixtures;

// What ffmpeg calls a stream, and what Demux names its output and how
// ffmpeg writes it raw.
struct StreamName {
  const char* codec;
  std::uint32_t id;
  const char* fileName;
  const char* rawFormat;
};
constexpr StreamName kNames[] = {
    {"mpeg2video", 0x1E0, "vob.MPEG-2.stream.0.mpv", "mpeg2video"},
    {"h264", 0x1E2, "vob.H.264.stream.0.mpv", "h264"},
    {"ac3", 0x80, "vob.DD.stream.00.mpa", "ac3"},
    {"ac3", 0x81, "vob.DD.stream.01.mpa", "ac3"},
    {"dts", 0x88, "vob.DTSHD.stream.00.mpa", "dts"},
};

const StreamName* nameOf(const ProbedStream& s) {
  for (const auto& n : kNames)
    if (s.codec == n.codec && s.id == n.id) return &n;
  return nullptr;
}

class DemuxAgainstFfmpeg : public ::testing::TestWithParam<Media> {};

TEST_P(DemuxAgainstFfmpeg, EveryOutputEqualsFfmpegsStreamCopy) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  ScratchDir scratch;
  const std::string vob = scratch.at("vob.VOB");
  std::filesystem::copy_file(mediaFile(GetParam()), vob);
  std::filesystem::create_directory(scratch.path / "out");

  const CliResult result = runCli({"demux", vob, "--output-dir", "out"}, scratch.path.string());
  ASSERT_EQ(result.status, 0) << result.err;

  const auto streams = ffprobeStreams(vob);
  ASSERT_GE(streams.size(), 2u);
  std::vector<std::string> expected;
  for (const auto& s : streams) {
    const StreamName* name = nameOf(s);
    ASSERT_NE(name, nullptr) << s.codec << " stream 0x" << std::hex << s.id;
    expected.push_back(name->fileName);
    const Bytes copy = ffmpegCopyStream(vob, s.index, name->rawFormat);
    ASSERT_FALSE(copy.empty()) << name->fileName;
    const Bytes demuxed = readBytes(scratch.at(std::string("out/") + name->fileName));
    EXPECT_EQ(demuxed.size(), copy.size()) << name->fileName;
    EXPECT_TRUE(demuxed == copy) << name->fileName << " differs from ffmpeg's copy";
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(scratch.names("out"), expected);
}

INSTANTIATE_TEST_SUITE_P(Vobs, DemuxAgainstFfmpeg, ::testing::Values(Media::DvdMpeg2TwoAc3, Media::DvdH264Dts));

// With --wav each pcm_dvd track becomes a WAV whose samples are the ones
// ffmpeg's own decoder makes of the VOB's track, and no raw file is left.
TEST(DemuxLpcmAsWav, EachWavDecodesToFfmpegsSamplesOfTheTrack) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  ScratchDir scratch;
  const std::string vob = scratch.at("vob.VOB");
  std::filesystem::copy_file(mediaFile(Media::DvdThreeLpcm), vob);
  std::filesystem::create_directory(scratch.path / "out");

  const CliResult result = runCli({"demux", vob, "--output-dir", "out", "--wav"}, scratch.path.string());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(scratch.names("out"), (std::vector<std::string>{"vob.LPCM.stream.00.wav", "vob.LPCM.stream.01.wav",
                                                            "vob.LPCM.stream.02.wav", "vob.MPEG-2.stream.0.mpv"}));
  const struct {
    const char* file;
    const char* probed;  // what ffprobe says of the WAV
  } tracks[] = {
      {"vob.LPCM.stream.00.wav", "codec_name=pcm_s16le\nsample_rate=48000\nchannels=1\n"},
      {"vob.LPCM.stream.01.wav", "codec_name=pcm_s24le\nsample_rate=96000\nchannels=2\n"},
      {"vob.LPCM.stream.02.wav", "codec_name=pcm_s24le\nsample_rate=48000\nchannels=6\n"},
  };
  for (int n = 0; n < 3; ++n) {
    const std::string wav = scratch.at(std::string("out/") + tracks[n].file);
    const std::string probe = scratch.at("probe.txt");
    runTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels", "-of", "default=nw=1",
             wav},
            probe);
    EXPECT_EQ(readText(probe), tracks[n].probed) << tracks[n].file;
    const Bytes expected = ffmpegSamples(vob, "0:a:" + std::to_string(n));
    ASSERT_FALSE(expected.empty());
    const Bytes got = ffmpegSamples(wav, "0:a:0");
    EXPECT_EQ(got.size(), expected.size()) << tracks[n].file;
    EXPECT_TRUE(got == expected) << tracks[n].file << " differs from ffmpeg's samples";
  }
}

}  // namespace
}  // namespace kx::test
