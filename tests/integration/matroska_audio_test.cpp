// The Matroska run's audio held to its samples: every track of the file
// decodes to exactly what the stream put into the source decodes to, at the
// source's delay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/cli_runner.h"
#include "fixtures/feature_pair.h"
#include "fixtures/ffmpeg_media.h"
#include "fixtures/media_tool_test.h"
#include "fixtures/scratch_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace kx::fixtures;
using test::CliResult;
using test::runCli;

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

struct MatroskaAudio : MediaToolTest {
  MatroskaAudio() : MediaToolTest("kestrix_mkv_audio_", Tools::FfmpegAndMkvmerge) {}
  // kestrix-cli mkv of `source`; the Matroska file's path.
  std::string mkv(const std::string& source) {
    const CliResult r = runCli({"mkv", source, "--output-dir", out()}, dir_.path.string());
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    log = r.out;
    return out() + "/" + fs::path(source).stem().string() + ".mkv";
  }
  std::string log;
};

// TrueHD as sub-stream 0xB0 and DTS as 0x89, muxed by the builder from
// ffmpeg's encodings: the tracks decode to exactly the encodings' samples,
// the DTS track 30 ms after the video as in the source.
TEST_F(MatroskaAudio, TrueHdAndDtsDecodeToTheSourcesSamples) {
  const std::string file = mkv(writeTrueHdDtsSource(dir_.path.string()));
  ASSERT_TRUE(fs::exists(file)) << log;
  EXPECT_EQ(ffprobeStreams(file), (std::vector<ProbedStream>{{0, "h264", 0}, {1, "truehd", 0}, {2, "dts", 0}}));
  const Bytes thd = ffmpegSamples(mediaFile(Media::TrueHd), "0:a:0");
  ASSERT_EQ(thd.size(), 48000u * 2 * 4);
  EXPECT_TRUE(ffmpegSamples(file, "0:a:0") == thd) << "the TrueHD track's samples differ from the source's";
  const Bytes dts = ffmpegSamples(mediaFile(Media::Dts), "0:a:0");
  ASSERT_FALSE(dts.empty());
  EXPECT_TRUE(ffmpegSamples(file, "0:a:1") == dts) << "the DTS track's samples differ from the source's";

  const auto first = firstPacketTimes(file, dir_.at("packets.csv"));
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
  const std::string vob = dir_.at("three.VOB");
  fs::copy_file(mediaFile(Media::DvdThreeLpcm), vob);
  const std::string file = mkv(vob);
  ASSERT_TRUE(fs::exists(file)) << log;
  EXPECT_EQ(
      ffprobeStreams(file),
      (std::vector<ProbedStream>{{0, "mpeg2video", 0}, {1, "pcm_s16le", 0}, {2, "pcm_s24le", 0}, {3, "pcm_s24le", 0}}));
  for (int n = 0; n < 3; ++n) {
    const std::string map = "0:a:" + std::to_string(n);
    const Bytes source = ffmpegSamples(vob, map);
    ASSERT_FALSE(source.empty());
    EXPECT_TRUE(ffmpegSamples(file, map) == source) << "LPCM track " << n << " differs from the source's samples";
  }
  const std::vector<double> starts = startTimes(vob, dir_.at("starts.txt"));
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_NEAR(starts[3] - starts[0], 0.1, 1e-6);
  const auto first = firstPacketTimes(file, dir_.at("packets.csv"));
  for (int stream = 1; stream <= 3; ++stream)
    EXPECT_NEAR(first.at(stream) - first.at(0), starts[static_cast<std::size_t>(stream)] - starts[0], 0.001)
        << "stream " << stream;
  EXPECT_NE(log.find("LPCM.stream.02: delay +100 ms\n"), std::string::npos) << log;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(out())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"three.mkv"});
}

// The samples of `a` followed by those of `b`.
Bytes followedBy(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A two-part feature's LPCM: with the same format in both parts a track
// holds the samples of both, each part's piece at that part's delay after
// its video; a second part in another format (a WAV can not change format)
// goes beside the Matroska file as a WAV of its own, nothing lost.
TEST_F(MatroskaAudio, TwoPartLpcmJoinsAtTheSeamOrGoesBesideInAnotherFormat) {
  const std::string three = mediaFile(Media::DvdThreeLpcm);
  const std::string other = dir_.at("other.vob");  // 0xA0 as 24 bits, 96 kHz, stereo
  ASSERT_EQ(runTool({"ffmpeg",
                     "-v",
                     "error",
                     "-f",
                     "lavfi",
                     "-i",
                     "testsrc=size=352x288:rate=25:duration=1",
                     "-f",
                     "lavfi",
                     "-i",
                     "aevalsrc=0.6*sin(660*2*PI*t)|0.4*sin(990*2*PI*t):s=96000:d=1",
                     "-c:v",
                     "mpeg2video",
                     "-b:v",
                     "1M",
                     "-c:a",
                     "pcm_dvd",
                     "-sample_fmt",
                     "s32",
                     "-f",
                     "vob",
                     other}),
            0);
  for (const bool sameFormat : {true, false}) {
    SCOPED_TRACE(sameFormat ? "the same format" : "another format");
    fs::remove_all(out());
    fs::create_directories(out());
    const std::string part1 = dir_.at("FEATURE_1.EVO"), part2 = dir_.at("FEATURE_2.EVO");
    fs::copy_file(three, part1, fs::copy_options::overwrite_existing);
    fs::copy_file(sameFormat ? three : other, part2, fs::copy_options::overwrite_existing);
    const CliResult r = runCli({"mkv", part1, "--output-dir", out()}, dir_.path.string());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(out())) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    const std::string file = out() + "/FEATURE_1.mkv";
    ASSERT_TRUE(fs::exists(file)) << r.out;

    const Bytes first = ffmpegSamples(part1, "0:a:0"), second = ffmpegSamples(part2, "0:a:0");
    ASSERT_FALSE(first.empty() || second.empty());
    if (sameFormat) {
      EXPECT_EQ(files, std::vector<std::string>{"FEATURE_1.mkv"});
      for (int n = 0; n < 3; ++n) {
        const std::string map = "0:a:" + std::to_string(n);
        EXPECT_TRUE(ffmpegSamples(file, map) == followedBy(ffmpegSamples(part1, map), ffmpegSamples(part2, map)))
            << "track " << n << " is not both parts' samples in order";
      }
      // The 5.1 track starts 100 ms after the video in each part and lasts
      // a second: its second piece ends 100 ms after the second part's
      // second of video. ffmpeg stamps only the first picture of a packet,
      // and the first part's last picture carries no stamp of its own: the
      // seam is known to that one frame.
      runTool({"ffprobe", "-v", "error", "-select_streams", "a:2", "-show_entries", "packet=pts_time,duration_time",
               "-of", "csv=p=0", file},
              dir_.at("packets.csv"));
      std::istringstream in(readText(dir_.at("packets.csv")));
      double end = 0, pts = 0, duration = 0;
      for (std::string line; std::getline(in, line);)
        if (std::sscanf(line.c_str(), "%lf,%lf", &pts, &duration) == 2) end = std::max(end, pts + duration);
      EXPECT_NEAR(end, 1.0 + 0.1 + 1.0, 0.045) << r.out;
    } else {
      EXPECT_TRUE(ffmpegSamples(file, "0:a:0") == first) << "the track is not the first part's samples";
      ASSERT_EQ(files.size(), 2u) << r.out;
      const std::string beside = out() + "/" + (files[0] == "FEATURE_1.mkv" ? files[1] : files[0]);
      EXPECT_EQ(fs::path(beside).extension(), ".wav");
      EXPECT_TRUE(ffmpegSamples(beside, "0:a:0") == second) << "the WAV beside is not the second part's samples";
      EXPECT_NE(r.out.find("LPCM.stream.00 in FEATURE_2.EVO is 24 bits, 96000 Hz, 2 channels, where the track is 16 "
                           "bits, 48000 Hz, 1 channel: that part is demuxed beside the Matroska file to " +
                           beside),
                std::string::npos)
          << r.out;
    }
  }
}

}  // namespace
}  // namespace kx
