// The Matroska run's audio held to its samples: every track of the file
// decodes to exactly what the stream put into the source decodes to, at the
// source's delay.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/cli_runner.h"
#include "fixtures/feature_pair.h"
#include "fixtures/ffmpeg_media.h"
#include "fixtures/scratch_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace kx::fixtures;
using test::CliResult;
using test::runCli;

bool haveMkvmerge() { return runTool({"mkvmerge", "--version"}) == 0; }

// Each stream's first packet time in `file`, by stream index.
std::map<int, double> firstPacketTimes(const std::string& file, const std::string& listing) {
  runTool({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time", "-of", "csv=p=0", file}, listing);
  std::map<int, double> first;
  std::istringstream in(readText(listing));
  for (std::string line; std::getline(in, line);) {
    int stream = 0;
    double pts = 0;
    if (std::sscanf(line.c_str(), "%d,%lf", &stream, &pts) != 2) continue;
    if (!first.contains(stream) || pts < first[stream]) first[stream] = pts;
  }
  return first;
}

// Each stream's start_time as ffprobe reads it.
std::vector<double> startTimes(const std::string& file, const std::string& listing) {
  runTool({"ffprobe", "-v", "error", "-show_entries", "stream=start_time", "-of", "default=nw=1", file}, listing);
  std::vector<double> times;
  std::istringstream in(readText(listing));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("start_time=", 0) == 0) times.push_back(std::stod(line.substr(11)));
  return times;
}

struct MatroskaAudio : ::testing::Test {
  void SetUp() override {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    if (!haveMkvmerge()) GTEST_SKIP() << "mkvmerge not installed";
    fs::create_directories(dir.path / "out");
  }
  // kestrix-cli mkv of `source`; the Matroska file's path.
  std::string mkv(const std::string& source) {
    const CliResult r = runCli({"mkv", source, "--output-dir", out()}, dir.path.string());
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    log = r.out;
    return out() + "/" + fs::path(source).stem().string() + ".mkv";
  }
  std::string out() const { return (dir.path / "out").string(); }

  ScratchDir dir{"kestrix_mkv_audio_"};
  std::string log;
};

// TrueHD as sub-stream 0xB0 and DTS as 0x89, muxed by the builder from
// ffmpeg's encodings: the tracks decode to exactly the encodings' samples,
// the DTS track 30 ms after the video as in the source.
TEST_F(MatroskaAudio, TrueHdAndDtsDecodeToTheSourcesSamples) {
  const std::string file = mkv(writeTrueHdDtsSource(dir.path.string()));
  ASSERT_TRUE(fs::exists(file)) << log;
  EXPECT_EQ(ffprobeStreams(file), (std::vector<ProbedStream>{{0, "h264", 0}, {1, "truehd", 0}, {2, "dts", 0}}));
  const Bytes thd = ffmpegSamples(mediaFile(Media::TrueHd), "0:a:0");
  ASSERT_EQ(thd.size(), 48000u * 2 * 4);
  EXPECT_TRUE(ffmpegSamples(file, "0:a:0") == thd) << "the TrueHD track's samples differ from the source's";
  const Bytes dts = ffmpegSamples(mediaFile(Media::Dts), "0:a:0");
  ASSERT_FALSE(dts.empty());
  EXPECT_TRUE(ffmpegSamples(file, "0:a:1") == dts) << "the DTS track's samples differ from the source's";

  const auto first = firstPacketTimes(file, dir.at("packets.csv"));
  EXPECT_NEAR(first.at(0), 0.0, 1e-6);
  EXPECT_NEAR(first.at(1), 0.0, 0.001);
  EXPECT_NEAR(first.at(2), kDtsDelayMs / 1000.0, 0.001);
  EXPECT_NE(log.find("DTSHD.stream.01: delay +30 ms\n"), std::string::npos) << log;
}

// Every pcm_dvd track goes in as a PCM track (16 bits mono, 24 bits stereo
// at 96 kHz, 24 bits 5.1 starting 100 ms after the rest): each decodes to
// ffmpeg's samples of the VOB's track, at the VOB's delay within a
// millisecond, and nothing is left beside the Matroska file.
TEST_F(MatroskaAudio, LpcmTracksGoInAsPcmAtTheirDelays) {
  const std::string vob = dir.at("three.VOB");
  fs::copy_file(mediaFile(Media::DvdThreeLpcm), vob);
  const std::string file = mkv(vob);
  ASSERT_TRUE(fs::exists(file)) << log;
  EXPECT_EQ(ffprobeStreams(file), (std::vector<ProbedStream>{{0, "mpeg2video", 0},
                                                             {1, "pcm_s16le", 0},
                                                             {2, "pcm_s24le", 0},
                                                             {3, "pcm_s24le", 0}}));
  for (int n = 0; n < 3; ++n) {
    const std::string map = "0:a:" + std::to_string(n);
    const Bytes source = ffmpegSamples(vob, map);
    ASSERT_FALSE(source.empty());
    EXPECT_TRUE(ffmpegSamples(file, map) == source) << "LPCM track " << n << " differs from the source's samples";
  }
  const std::vector<double> starts = startTimes(vob, dir.at("starts.txt"));
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_NEAR(starts[3] - starts[0], 0.1, 1e-6);
  const auto first = firstPacketTimes(file, dir.at("packets.csv"));
  for (int stream = 1; stream <= 3; ++stream)
    EXPECT_NEAR(first.at(stream) - first.at(0), starts[static_cast<std::size_t>(stream)] - starts[0], 0.001)
        << "stream " << stream;
  EXPECT_NE(log.find("LPCM.stream.02: delay +100 ms\n"), std::string::npos) << log;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(out())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"three.mkv"});
}

}  // namespace
}  // namespace kx
