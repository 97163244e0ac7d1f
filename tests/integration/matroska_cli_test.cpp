#include <gtest/gtest.h>
#include <signal.h>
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
#include "fixtures/ps_builder.h"
#include "fixtures/scratch_dir.h"
#include "runs/matroska_run.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace kx::fixtures;
using test::CliResult;
using test::runCli;

bool haveMkvmerge() { return runTool({"mkvmerge", "--version"}) == 0; }

class MatroskaCli : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    if (!haveMkvmerge()) GTEST_SKIP() << "mkvmerge not installed";
    fs::create_directories(dir_.path / "out");
    pair_ = writeFeaturePair(dir_.path.string());
  }
  std::string out() const { return (dir_.path / "out").string(); }
  std::string run(const std::vector<std::string>& args, const std::string& name) const {
    const std::string path = (dir_.path / name).string();
    runTool(args, path);
    return readText(path);
  }

  ScratchDir dir_{"kestrix_mkv_"};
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
  const CliResult r = runCli({"mkv", pair_.part1, "--xpl", pair_.playlist, "--output-dir", out()}, dir_.path.string());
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

  // Chapters at 30 and 90 counts of 1001/60000 s: 0.5005 and 1.5015 s, to
  // the nanosecond in mkvmerge's own chapters; the simple form cuts to ms.
  const std::string chapters = run({"mkvextract", mkv, "chapters", "--simple", "-"}, "chapters.txt");
  EXPECT_EQ(chapters,
            "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Opening\n"
            "CHAPTER02=00:00:00.500\nCHAPTER02NAME=Middle\n"
            "CHAPTER03=00:00:01.501\nCHAPTER03NAME=Second part\n");
  const std::string xml = run({"mkvextract", mkv, "chapters", "-"}, "chapters.xml");
  for (const std::string start : {"00:00:00.000000000", "00:00:00.500500000", "00:00:01.501500000"})
    EXPECT_NE(xml.find("<ChapterTimeStart>" + start + "</ChapterTimeStart>"), std::string::npos) << start << "\n"
                                                                                                 << xml;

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

// A stand-in for mkvmerge on the search path, to make it fail, warn or
// hang on purpose. It writes part of its output file first, as mkvmerge
// does before a failure.
class FakeMkvmerge : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path / "bin");
    fs::create_directories(dir_.path / "out");
    PsBuilder b;
    const std::vector<std::uint8_t> video(6000, 0x11), audio(3000, 0x22);
    mux(b, {{Kind::H264Video, 0xE2, video, {.first = 90000, .step = 3600}, {}, 1000},
            {Kind::Ac3, 0x80, audio, {.first = 90000 + 8100, .step = 2880}, {}, 500}});
    b.save((dir_.path / "movie.EVO").string());
    savedPath_ = std::getenv("PATH");
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
  }
  // The stand-in runs `body` after writing "partial" to the output (-o).
  void useMkvmerge(const std::string& body) {
    const fs::path script = dir_.path / "bin" / "mkvmerge";
    std::ofstream(script) << "#!/bin/sh\nout=\"$3\"\necho partial > \"$out\"\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", ((dir_.path / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  CliResult mkv(const std::vector<std::string>& more = {}, const test::CliLimits& limits = {}) {
    std::vector<std::string> args = {"mkv", (dir_.path / "movie.EVO").string(), "--output-dir", out()};
    args.insert(args.end(), more.begin(), more.end());
    return runCli(args, dir_.path.string(), limits);
  }
  std::string out() const { return (dir_.path / "out").string(); }
  std::vector<std::string> outFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDir dir_{"kestrix_fakemkv_"};
  std::string savedPath_;
};

// mkvmerge's three endings: success replaces an existing file, warnings are
// logged and the file kept, an error is reported with mkvmerge's message and
// leaves no Matroska file behind. The work folder goes in every case.
TEST_F(FakeMkvmerge, ExitStatusDecidesWhatIsKept) {
  struct Case {
    const char* body;
    int status;
    std::vector<std::string> files;
    const char* logged;  // in standard output (or, for an error, standard error)
  };
  const Case kCases[] = {
      {"echo '#GUI#progress 100%'\necho whole > \"$out\"\nexit 0", 0, {"movie.mkv"}, "Created "},
      {"echo '#GUI#warning Odd frame'\necho whole > \"$out\"\nexit 1", 0, {"movie.mkv"},
       "mkvmerge warning: Odd frame\nmkvmerge finished with warnings; the Matroska file is kept.\n"},
      {"echo '#GUI#progress 50%'\necho '#GUI#error No space left on device'\nexit 2", 1, {},
       "/movie.mkv\": No space left on device\n"},  // mkvmerge's own message
      {"kill -9 $$", 1, {}, "it was ended by a signal"},
  };
  for (const auto& c : kCases) {
    std::ofstream(out() + "/movie.mkv") << "an older file";
    if (c.files.empty()) fs::remove(out() + "/movie.mkv");
    useMkvmerge(c.body);
    const CliResult r = mkv();
    EXPECT_EQ(r.status, c.status) << c.body << r.err;
    EXPECT_EQ(outFiles(), c.files) << c.body;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.logged), std::string::npos) << c.body << r.out << r.err;
    if (!c.files.empty()) {
      EXPECT_EQ(readText(out() + "/movie.mkv"), "whole\n") << c.body;
    }
  }
}

TEST_F(FakeMkvmerge, ArgumentsCarryDelaysNamesAndDefaultsWithoutAShell) {
  // Each argument on a line of its own; a path with a blank and a quote
  // reaches mkvmerge as one argument.
  useMkvmerge("for a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$out\")/../../args\"\necho whole > \"$out\"");
  const std::string odd = (dir_.path / "out" / "it's a \"movie\".mkv").string();
  const CliResult r = mkv({"--output", odd});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string args = readText((dir_.path / "args").string());
  const std::string work = out() + "/movie.streams/";
  EXPECT_EQ(args, "--gui-mode\n-o\n" + work + "it's a \"movie\".mkv\n"
                  "--track-name\n0:H.264.stream.0\n--default-track-flag\n0:yes\n--sync\n0:0\n" + work + "part1.video0.h264\n"
                  "--track-name\n0:DD.stream.00\n--default-track-flag\n0:yes\n--sync\n0:90\n" + work + "part1.audio00.ac3\n");
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_NE(r.out.find("DD.stream.00: delay +90 ms\n"), std::string::npos) << r.out;
}

TEST_F(FakeMkvmerge, CancelEndsMkvmergeAndRemovesTheUnfinishedFile) {
  useMkvmerge("echo '#GUI#progress 10%'\nexec sleep 30");
  bool sent = false;
  test::CliLimits limits;
  limits.timeout = std::chrono::seconds(20);
  limits.whileRunning = [&](pid_t cli) {
    if (!sent && fs::exists(out() + "/movie.streams/movie.mkv")) sent = ::kill(cli, SIGINT) == 0;
  };
  const CliResult r = mkv({}, limits);
  EXPECT_TRUE(sent);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_NE(r.out.find("Cancelled: no Matroska file was made.\n"), std::string::npos) << r.out;
  EXPECT_EQ(outFiles(), std::vector<std::string>{});
}

TEST_F(FakeMkvmerge, RefusedBeforeAnythingIsWritten) {
  useMkvmerge("echo whole > \"$out\"");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case kCases[] = {
      {{"--only", "audio00"}, "No video stream is checked: a Matroska file needs one."},
      {{"--output", (dir_.path / "movie.EVO").string()}, "It is the source being read."},
  };
  for (const auto& c : kCases) {
    const CliResult r = mkv(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(outFiles(), std::vector<std::string>{}) << c.message;
  }
  ::setenv("PATH", (dir_.path / "out").string().c_str(), 1);  // no mkvmerge anywhere
  const CliResult missing = mkv();
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, std::string("kestrix-cli: ") + kMkvmergeMissing + "\n");
  EXPECT_EQ(missing.out, "") << "nothing is scanned without mkvmerge";
}

}  // namespace
}  // namespace kx
