#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/cli_runner.h"
#include "fixtures/feature_pair.h"
#include "fixtures/ffmpeg_media.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace kx::fixtures;
using test::CliResult;
using test::readText;
using test::runCli;

bool haveMkvmerge() { return runTool({"mkvmerge", "--version"}) == 0; }

class MatroskaCli : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    if (!haveMkvmerge()) GTEST_SKIP() << "mkvmerge not installed";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("kestrix_mkv_" + std::to_string(::getpid()) + "_" + info->name());
    fs::create_directories(dir_ / "out");
    pair_ = writeFeaturePair(dir_.string());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string out() const { return (dir_ / "out").string(); }
  std::string run(const std::vector<std::string>& args, const std::string& name) const {
    const std::string path = (dir_ / name).string();
    runTool(args, path);
    return readText(path);
  }

  fs::path dir_;
  FeaturePair pair_;
};

// Per stream: the time of its first packet in the Matroska file, and of the
// first packet at or after `from` seconds.
struct FirstPackets {
  std::map<int, double> first, after;
};

FirstPackets firstPackets(const std::string& text, double from) {
  FirstPackets p;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    int stream = 0;
    double pts = 0;
    if (std::sscanf(line.c_str(), "%d,%lf", &stream, &pts) != 2) continue;
    if (!p.first.contains(stream) || pts < p.first[stream]) p.first[stream] = pts;
    if (pts >= from - 1e-9 && (!p.after.contains(stream) || pts < p.after[stream])) p.after[stream] = pts;
  }
  return p;
}

TEST_F(MatroskaCli, TwoPartFeatureBecomesOneFileInSyncWithLanguagesNamesAndChapters) {
  const CliResult r = runCli({"mkv", pair_.part1, "--xpl", pair_.playlist, "--output-dir", out()}, dir_.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::string mkv = out() + "/Test Feature.mkv";
  ASSERT_TRUE(fs::exists(mkv)) << r.out;
  EXPECT_FALSE(fs::exists(out() + "/Test Feature.streams")) << "the work folder is removed after success";
  for (const std::string line : {"AC-3.2ch.stream.00.English: delay +90 ms", "DD+.6ch.stream.01.Francais: delay +90 ms",
                                 "DTS.2ch.stream.02.Commentary: delay +90 ms", "H.264.stream.0: delay +0 ms",
                                 "Continue on FEATURE_2.EVO", "3 chapters from the playlist"})
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;

  // mkvmerge reads back the tracks with their codecs, languages and names.
  const std::string json = run({"mkvmerge", "-J", mkv}, "identify.json");
  for (const std::string expected :
       {R"("codec": "AVC/H.264/MPEG-4p10")", R"("codec": "AC-3")", R"("codec": "E-AC-3")", R"("codec": "DTS")",
        R"("language_ietf": "en")", R"("language_ietf": "fr")", R"("language_ietf": "de")",
        R"("track_name": "English")", R"("track_name": "Francais")", R"("track_name": "Commentary")",
        R"("track_name": "H.264.stream.0")", R"("title": "Test Feature")", R"("num_entries": 3)"})
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;

  // Chapters at 0, 0.5 and 1.5 s (frames counted at 60 per second).
  const std::string chapters = run({"mkvextract", mkv, "chapters", "--simple", "-"}, "chapters.txt");
  EXPECT_EQ(chapters,
            "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Opening\n"
            "CHAPTER02=00:00:00.500\nCHAPTER02NAME=Middle\n"
            "CHAPTER03=00:00:01.500\nCHAPTER03NAME=Second part\n");

  // Each audio track's first packet at its delay, and part 2's first audio
  // packet within one audio frame of where its own stamps put it: 40 ms
  // after part 2's video, which follows part 1's second of video. Part 1's
  // audio ends 110 ms before its video, so appending without the seam's
  // correction would put it that much early.
  const std::string packets =
      run({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time", "-of", "csv=p=0", mkv},
          "packets.csv");
  const FirstPackets p = firstPackets(packets, kPartSeconds);
  ASSERT_EQ(p.first.size(), 4u) << packets;
  EXPECT_NEAR(p.first.at(0), 0.0, 1e-6);
  const double frames[] = {0, 0.032, 0.032, 512.0 / 48000};  // one audio frame of each track
  for (int stream = 1; stream <= 3; ++stream) {
    EXPECT_NEAR(p.first.at(stream), kPart1AudioDelayMs / 1000.0, 0.0015) << "stream " << stream;
    const double seam = kPartSeconds + kPart2AudioDelayMs / 1000.0;
    // The first packet of part 2: the first one after part 1's audio ended.
    double part2 = 1e9;
    std::istringstream in(packets);
    for (std::string line; std::getline(in, line);) {
      int s = 0;
      double pts = 0;
      if (std::sscanf(line.c_str(), "%d,%lf", &s, &pts) == 2 && s == stream && pts > 0.9 && pts < part2) part2 = pts;
    }
    EXPECT_NEAR(part2, seam, frames[stream]) << "stream " << stream;
  }
}

}  // namespace
}  // namespace kx
