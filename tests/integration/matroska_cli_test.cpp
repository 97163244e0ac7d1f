#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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
#include "fixtures/flash_beep.h"
#include "fixtures/ps_builder.h"
#include "fixtures/pts_shift.h"
#include "fixtures/media_tool_test.h"
#include "fixtures/scratch_dir.h"
#include "base/json_text.h"
#include "runs/matroska_run.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace kx::fixtures;
using test::CliResult;
using test::runCli;

class MatroskaCli : public MediaToolTest {
 protected:
  MatroskaCli() : MediaToolTest("kestrix_mkv_", Tools::FfmpegAndMkvmerge) {}
  void prepare() override { pair_ = writeFeaturePair(dir_.path.string()); }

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

// The captions of both parts become one PGS track in the title's language,
// named by the playlist, nothing of them left beside the Matroska file:
// each at its distance from its part's video, part 2's after the seam.
TEST_F(MatroskaCli, SubtitlesOfBothPartsBecomeOnePgsTrack) {
  pair_ = writeFeaturePair(dir_.path.string(), true);
  const CliResult r = runCli({"mkv", pair_.part1, "--xpl", pair_.playlist, "--output-dir", out()}, dir_.path.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::string mkv = out() + "/Test Feature.mkv";
  std::vector<std::string> made;
  for (const auto& e : fs::directory_iterator(out())) made.push_back(e.path().filename().string());
  EXPECT_EQ(made, std::vector<std::string>{"Test Feature.mkv"});
  EXPECT_NE(r.out.find(": 2 captions as PGS\n"), std::string::npos) << r.out;

  const std::string json = run({"mkvmerge", "-J", mkv}, "identify.json");
  const std::size_t pgs = json.find(R"("codec": "HDMV PGS")");
  ASSERT_NE(pgs, std::string::npos) << json;
  const std::string track = json.substr(pgs, json.find(R"("type": "subtitles")", pgs) - pgs);
  EXPECT_NE(track.find(R"("language_ietf": "en")"), std::string::npos) << track;
  EXPECT_NE(track.find(R"("track_name": "English subtitles")"), std::string::npos) << track;

  const std::string packets =
      run({"ffprobe", "-v", "error", "-select_streams", "s", "-show_entries", "packet=pts_time", "-of", "csv=p=0", mkv},
          "subtitle-packets.csv");
  std::vector<double> times;
  std::istringstream in(packets);
  for (std::string line; std::getline(in, line);) times.push_back(std::stod(line));
  const double shown = kCaptionStopDate * 1024 / 90000.0;
  const double part1 = kPart1CaptionMs / 1000.0, part2 = kPartSeconds + kPart2CaptionMs / 1000.0;
  const std::vector<double> expected{part1, part1 + shown, part2, part2 + shown};
  ASSERT_EQ(times.size(), expected.size()) << packets;
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 0.0015) << i;
}

// A title that begins with "@" and an output folder that begins with "-"
// reach mkvmerge as they are: neither is read as an option or option file.
TEST_F(MatroskaCli, ATitleOrFolderThatLooksLikeAnOptionIsTakenAsItIs) {
  std::string playlist = readText(pair_.playlist);
  const std::string title = "displayName=\"Test Feature\"";
  playlist.replace(playlist.find(title), title.size(), "displayName=\"@Home\"");
  std::ofstream(pair_.playlist, std::ios::trunc) << playlist;
  fs::create_directories(dir_.path / "-out");
  const CliResult r = runCli({"mkv", pair_.part1, "--xpl", pair_.playlist, "--output-dir", "-out"}, dir_.path.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::string mkv = (dir_.path / "-out" / "@Home.mkv").string();
  const std::string json = run({"mkvmerge", "-J", mkv}, "identify.json");
  EXPECT_NE(json.find(R"("title": "@Home")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("codec": "AVC/H.264/MPEG-4p10")"), std::string::npos) << json;
}

// The time of stream `stream`'s first packet after `after` seconds.
double firstPacketAfter(const std::string& packets, int stream, double after) {
  double first = 1e9;
  std::istringstream in(packets);
  for (std::string line; std::getline(in, line);) {
    int s = 0;
    double pts = 0;
    if (std::sscanf(line.c_str(), "%d,%lf", &s, &pts) == 2 && s == stream && pts > after && pts < first) first = pts;
  }
  return first;
}

// The last packet of each stream.
std::map<int, double> lastPackets(const std::string& packets) {
  std::map<int, double> last;
  std::istringstream in(packets);
  for (std::string line; std::getline(in, line);) {
    int s = 0;
    double pts = 0;
    if (std::sscanf(line.c_str(), "%d,%lf", &s, &pts) == 2 && (!last.contains(s) || pts > last[s])) last[s] = pts;
  }
  return last;
}

// The container's duration in seconds as mkvmerge -J reads it back.
double durationSeconds(const std::string& json) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex(R"("duration": (\d+))"))) return -1;
  return std::stod(m[1]) / 1e9;
}

// A copy of the disc whose file names a user or a file system wrote in lower
// case: the Matroska run still joins both parts under the title's name, and
// Demux still labels the streams from the playlist.
TEST_F(MatroskaCli, LowerCaseFileNamesStillGiveTheWholeTitle) {
  const std::string part1 = dir_.path.string() + "/feature_1.evo";
  fs::rename(pair_.part1, part1);
  fs::rename(pair_.part2, dir_.path.string() + "/feature_2.evo");
  const CliResult r = runCli({"mkv", part1, "--xpl", pair_.playlist, "--output-dir", out()}, dir_.path.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("feature_2.evo is read as the second part"), std::string::npos) << r.out;
  const std::string json = run({"mkvmerge", "-J", out() + "/Test Feature.mkv"}, "identify.json");
  EXPECT_NEAR(durationSeconds(json), 2 * kPartSeconds, 0.1) << json;
  EXPECT_NE(json.find(R"("num_entries": 3)"), std::string::npos) << json;

  fs::create_directories(out() + "/demux");
  const CliResult demux =
      runCli({"demux", part1, "--xpl", pair_.playlist, "--output-dir", out() + "/demux"}, dir_.path.string());
  ASSERT_EQ(demux.status, 0) << demux.err;
  EXPECT_TRUE(fs::exists(out() + "/demux/feature_1.AC-3.2ch.stream.00.English.mpa")) << demux.out;
}

// A second part that lacks streams of the first (rebuilt without them), or
// holds none at all, takes nothing away from the first: every stream of
// either part is a track, and the part is named in the log.
TEST_F(MatroskaCli, APartWithFewerStreamsKeepsTheOthersTracks) {
  const std::string rebuilt = dir_.path.string() + "/rebuilt";
  fs::create_directories(rebuilt);
  const CliResult r2 =
      runCli({"rebuild", pair_.part2, "--output-dir", rebuilt, "--only", "video0,audio00"}, dir_.path.string());
  ASSERT_EQ(r2.status, 0) << r2.err;
  const std::string fewer = rebuilt + "/FEATURE_2.rebuilt.EVO";
  const std::string noise = rebuilt + "/noise";
  std::ofstream(noise, std::ios::binary) << std::string(100000, 'x');
  struct Case {
    std::string part2;
    double seconds;
    std::vector<std::string> said;
  };
  const Case kCases[] = {
      {fewer,
       2 * kPartSeconds,
       {"DD+.6ch.stream.01.Francais is not in FEATURE_2.EVO: the track has nothing for that part.",
        "DTS.2ch.stream.02.Commentary is not in FEATURE_2.EVO: the track has nothing for that part."}},
      {noise, kPartSeconds, {"FEATURE_2.EVO holds none of the checked streams: it is left out."}},
  };
  for (const auto& c : kCases) {
    fs::copy_file(c.part2, pair_.part2, fs::copy_options::overwrite_existing);
    const CliResult r =
        runCli({"mkv", pair_.part1, "--xpl", pair_.playlist, "--output-dir", out()}, dir_.path.string());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    for (const auto& line : c.said) EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
    const std::string mkv = out() + "/Test Feature.mkv";
    const std::string json = run({"mkvmerge", "-J", mkv}, "identify.json");
    for (const std::string codec : {"AVC/H.264/MPEG-4p10", "AC-3", "E-AC-3", "DTS"})
      EXPECT_NE(json.find(R"("codec": ")" + codec + "\""), std::string::npos) << codec << "\n" << json;
    EXPECT_NEAR(durationSeconds(json), c.seconds, 0.1) << json;
    const std::string packets =
        run({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time", "-of", "csv=p=0", mkv},
            "packets.csv");
    const auto last = lastPackets(packets);
    EXPECT_GT(last.at(1), kPartSeconds * (c.seconds > kPartSeconds ? 1 : 0.5)) << "the kept track goes on";
    EXPECT_LT(last.at(2), kPartSeconds) << "a track that part 2 lacks ends with part 1";
  }
}

// Sources on other stretches of the 33-bit clock: the first part's video
// 50 ms before the wrap and its audio after it, and a first part that
// crosses the wrap in its middle. Every track starts at its delay and part
// 2's audio follows part 2's video as in the source.
TEST_F(MatroskaCli, TimeStampsAcrossTheWrapKeepTheDelays) {
  constexpr std::uint64_t kClock = std::uint64_t{1} << 33;
  const std::uint64_t kOffsets[] = {kClock - kPart1VideoPts - 4500, kClock - kPart1VideoPts - 45000};
  std::uint64_t applied = 0;
  for (const std::uint64_t offset : kOffsets) {
    for (const auto& part : {pair_.part1, pair_.part2}) shiftTimeStampsInFile(part, (offset - applied) % kClock);
    applied = offset;
    const CliResult r =
        runCli({"mkv", pair_.part1, "--xpl", pair_.playlist, "--output-dir", out()}, dir_.path.string());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("AC-3.2ch.stream.00.English: delay +90 ms\n"), std::string::npos) << r.out;
    const std::string mkv = out() + "/Test Feature.mkv";
    EXPECT_NEAR(durationSeconds(run({"mkvmerge", "-J", mkv}, "identify.json")), 2 * kPartSeconds, 0.1) << offset;
    const std::string packets =
        run({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time", "-of", "csv=p=0", mkv},
            "packets.csv");
    const FirstPackets p = firstPackets(packets, kPartSeconds);
    const double frames[] = {0, 0.032, 0.032, 512.0 / 48000};
    for (int stream = 1; stream <= 3; ++stream) {
      EXPECT_NEAR(p.first.at(stream), kPart1AudioDelayMs / 1000.0, 0.0015) << "stream " << stream << " at " << offset;
      EXPECT_NEAR(firstPacketAfter(packets, stream, 0.9), kPartSeconds + kPart2AudioDelayMs / 1000.0, frames[stream])
          << "stream " << stream << " at " << offset;
    }
  }
}

// One clip of a two-clip title on its own is named for its part and gets
// the chapters inside it, from its start; a missing second clip is a
// warning.
TEST_F(MatroskaCli, OneClipOfATitleIsNamedForItsPartWithItsOwnChapters) {
  struct Case {
    std::string source;
    bool secondMissing;
    std::string title, said, chapters;
  };
  const Case kCases[] = {
      {pair_.part2, false, "Test Feature (part 2 of 2)",
       "FEATURE_2.EVO plays part 2 of 2 of the title \"Test Feature\": the chapters inside it are taken, from its "
       "start.",
       "CHAPTER01=00:00:00.500\nCHAPTER01NAME=Second part\n"},
      {pair_.part1, true, "Test Feature (part 1 of 2)",
       "Warning: the title \"Test Feature\" goes on in FEATURE_2, which is not read: the Matroska file holds part 1 of "
       "2.",
       "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Opening\nCHAPTER02=00:00:00.500\nCHAPTER02NAME=Middle\n"},
  };
  for (const auto& c : kCases) {
    if (c.secondMissing) fs::remove(pair_.part2);
    const CliResult r = runCli({"mkv", c.source, "--xpl", pair_.playlist, "--output-dir", out()}, dir_.path.string());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find(c.said + "\n"), std::string::npos) << r.out;
    const std::string mkv = out() + "/" + c.title + ".mkv";
    ASSERT_TRUE(fs::exists(mkv)) << r.out;
    const std::string json = run({"mkvmerge", "-J", mkv}, "identify.json");
    EXPECT_NE(json.find(R"("title": ")" + c.title + "\""), std::string::npos) << json;
    EXPECT_EQ(run({"mkvextract", mkv, "chapters", "--simple", "-"}, "chapters.txt"), c.chapters);
  }
}

// Chapters that a playlist lists out of time order come out in order (a
// player would drop one that goes back in time); one past the title's end
// is dropped, with a line that says so.
TEST_F(MatroskaCli, ChaptersAreSortedAndNonePastTheTitlesEnd) {
  std::string xml = readText(pair_.playlist);
  const std::string list = R"(        <Chapter titleTimeBegin="00:00:00:00" displayName="Opening"/>
        <Chapter titleTimeBegin="00:00:00:30" displayName="Middle"/>
        <Chapter titleTimeBegin="00:00:01:30" displayName="Second part"/>)";
  ASSERT_NE(xml.find(list), std::string::npos);
  xml.replace(xml.find(list), list.size(), R"(        <Chapter titleTimeBegin="00:00:01:30" displayName="Second part"/>
        <Chapter titleTimeBegin="00:00:02:10" displayName="Late"/>
        <Chapter titleTimeBegin="00:00:00:30" displayName="Middle"/>
        <Chapter titleTimeBegin="00:00:00:00" displayName="Opening"/>)");
  std::ofstream(pair_.playlist, std::ios::binary | std::ios::trunc) << xml;
  const CliResult r = runCli({"mkv", pair_.part1, "--xpl", pair_.playlist, "--output-dir", out()}, dir_.path.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("Chapter \"Late\" passed over: its time \"00:00:02:10\" is not before the title's end "
                       "\"00:00:02:00\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(run({"mkvextract", out() + "/Test Feature.mkv", "chapters", "--simple", "-"}, "chapters.txt"),
            "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Opening\n"
            "CHAPTER02=00:00:00.500\nCHAPTER02NAME=Middle\n"
            "CHAPTER03=00:00:01.501\nCHAPTER03NAME=Second part\n");
}

// A DVD VOB with MPEG audio (as PAL discs have): the audio has no box and
// no track, and the log says that it is not taken.
TEST_F(MatroskaCli, MpegAudioIsNamedAsNotTaken) {
  const std::string vob = dir_.path.string() + "/VTS_01_1.VOB";
  ASSERT_EQ(runTool({"ffmpeg",
                     "-v",
                     "error",
                     "-f",
                     "lavfi",
                     "-i",
                     "testsrc=size=320x240:rate=25",
                     "-f",
                     "lavfi",
                     "-i",
                     "sine=frequency=440:sample_rate=48000",
                     "-t",
                     "1",
                     "-c:v",
                     "mpeg2video",
                     "-c:a",
                     "mp2",
                     "-f",
                     "vob",
                     vob}),
            0);
  ASSERT_NE(run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", vob}, "probe.txt")
                .find("mp2"),
            std::string::npos);
  const CliResult r = runCli({"mkv", vob, "--output-dir", out()}, dir_.path.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("MPEG audio stream 0xC0 is not taken into the Matroska file: Kestrix does not demux MPEG "
                       "audio.\n"),
            std::string::npos)
      << r.out;
  const std::string json = run({"mkvmerge", "-J", out() + "/VTS_01_1.mkv"}, "identify.json");
  EXPECT_NE(json.find(R"("codec": "MPEG-1/2")"), std::string::npos) << json;
  EXPECT_EQ(json.find(R"("type": "audio")"), std::string::npos) << json;
}

// A source cut at an open group of pictures, inside one, or inside a
// picture: mkvmerge starts such a stream where it can, and each track's
// delay must be measured from there. Judged from content alone: in the
// Matroska file every flash is heard as it is seen, within half a frame.
struct MatroskaLipSync : MediaToolTest {
  MatroskaLipSync() : MediaToolTest("kestrix_sync_", Tools::FfmpegAndMkvmerge) {}
};

TEST_F(MatroskaLipSync, ASourceCutAnywhereKeepsFlashAndBeepTogether) {
  const Bytes vob = readBytes(mediaFile(Media::FlashesAndBeeps));
  const std::vector<std::size_t> groups = groupStarts(vob);
  ASSERT_GE(groups.size(), 4u);
  const struct {
    const char* where;
    std::size_t pack;
  } cuts[] = {
      {"at an open group", groups[1]},
      {"inside a group", (groups[1] + groups[2]) / 2},
      {"inside a picture", groups[2] + 3},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.where);
    const std::string source =
        dir_.write("cut.VOB", Bytes(vob.begin() + static_cast<std::ptrdiff_t>(cut.pack * 2048), vob.end()));
    const std::string folder = out();
    fs::remove_all(folder);
    const CliResult r = runCli({"mkv", source, "--output-dir", folder}, dir_.path.string());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::string mkv = folder + "/cut.mkv";
    const std::vector<double> flashes = flashTimes(mkv, dir_.at("flashes.txt"));
    const std::vector<double> beeps = beepTimes(mkv, dir_.at("beeps.txt"));
    ASSERT_FALSE(flashes.empty()) << r.out;
    for (const double flash : flashes)
      EXPECT_LE(std::abs(beepOffset(beeps, flash)), 0.02) << "flash at " << flash << " s\n" << r.out;
  }
}

// A stand-in for mkvmerge on the search path, to make it fail, warn or
// hang on purpose. It takes its options from the option file, as mkvmerge
// does, and writes part of its output file first, as mkvmerge does before
// a failure.
class FakeMkvmerge : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path / "bin");
    fs::create_directories(dir_.path / "out");
    PsBuilder b;
    const std::vector<std::uint8_t> video = standInH264(6000), audio(3000, 0x22);
    mux(b, {{Kind::H264Video, 0xE2, video, {.first = 90000, .step = 3600}, {}, 1000},
            {Kind::Ac3, 0x80, audio, {.first = 90000 + 8100, .step = 2880}, {}, 500}});
    b.save((dir_.path / "movie.EVO").string());
    savedPath_ = std::getenv("PATH");
  }
  void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }
  // The stand-in runs `body` with $options (the option file) and $out (the
  // file after "-o") set, after writing "partial" to $out.
  void useMkvmerge(const std::string& body) {
    const fs::path script = dir_.path / "bin" / "mkvmerge";
    std::ofstream(script) << R"(#!/bin/sh
options="${1#@}"
out=$(sed -n '/^  "-o",$/{n;s/^  "//;s/",$//;s/\\"/"/g;p;}' "$options")
echo partial > "$out"
)" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", ((dir_.path / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  CliResult mkv(const std::vector<std::string>& more = {}, const test::CliLimits& limits = {}) {
    std::vector<std::string> args = {"mkv", (dir_.path / "movie.EVO").string(), "--output-dir", out()};
    args.insert(args.end(), more.begin(), more.end());
    return runCli(args, dir_.path.string(), limits);
  }
  std::string out() const { return (dir_.path / "out").string(); }
  static std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> outFiles() const { return filesIn(out()); }
  // A two-part feature of H.264 video and an LPCM stream, `lpcmBytes` of it
  // in each part; `reserved`: its headers say a reserved quantisation, so
  // that it goes beside the Matroska file, else it goes in by way of a WAV.
  std::string writeLpcmPair(std::size_t lpcmBytes, bool reserved = true) const {
    fs::create_directories(dir_.path / "disc");
    const std::vector<std::uint8_t> video = standInH264(6000), lpcm(lpcmBytes, 0x33);
    for (int part = 1; part <= 2; ++part) {
      PsBuilder b;
      const auto packets = mux(b, {{Kind::H264Video, 0xE2, video, {.first = 90000, .step = 3600}, {}, 1000},
                                   {Kind::Lpcm, 0xA0, lpcm, {.first = 90000, .step = 3600}, {}, 2000}});
      Bytes bytes = b.bytes();
      for (const auto& packet : packets)
        if (packet.track == 1 && reserved) bytes[packet.payload - 2] = 0xC1;  // quantisation and channels
      writeBytes((dir_.path / "disc" / ("FEATURE_" + std::to_string(part) + ".EVO")).string(), bytes);
    }
    return (dir_.path / "disc" / "FEATURE_1.EVO").string();
  }

  ScratchDir dir_{"kestrix_fakemkv_"};
  std::string savedPath_;
};

// mkvmerge's endings: success replaces an existing file (and says so), warnings are
// logged and the file kept, an error is reported with mkvmerge's message
// (in either of its forms) and leaves the older file as it was, and so
// does a success that wrote nothing. The work folder goes in every case.
TEST_F(FakeMkvmerge, ExitStatusDecidesWhatIsKept) {
  struct Case {
    const char* body;
    int status;
    const char* logged;  // in standard output (or, for an error, standard error)
  };
  const Case kCases[] = {
      {"echo '#GUI#progress 100%'\necho whole > \"$out\"\nexit 0", 0, "Replaced "},  // the older file
      {"echo '#GUI#warning Odd frame'\necho '#GUI#warning '\necho whole > \"$out\"\nexit 1", 0,
       "mkvmerge warning: Odd frame\nmkvmerge finished with warnings; the Matroska file is kept.\n"},
      {"echo '#GUI#progress 50%'\necho '#GUI#error No space left on device'\nexit 2", 1,
       "/movie.mkv\": No space left on device\n"},  // mkvmerge's own message
      {"echo \"Error: The file '$options' could not be opened for reading.\"\nexit 2", 1, "/movie.mkv\": The file '"},
      {"kill -9 $$", 1, "it was ended by a signal"},
      {"rm \"$out\"\nexit 0", 1, "/movie.mkv\". mkvmerge reported success but wrote no file.\n"},
  };
  for (const auto& c : kCases) {
    std::ofstream(out() + "/movie.mkv") << "an older file";
    useMkvmerge(c.body);
    const CliResult r = mkv();
    EXPECT_EQ(r.status, c.status) << c.body << r.err;
    EXPECT_EQ(outFiles(), std::vector<std::string>{"movie.mkv"}) << c.body;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.logged), std::string::npos) << c.body << r.out << r.err;
    EXPECT_EQ(readText(out() + "/movie.mkv"), c.status == 0 ? "whole\n" : "an older file") << c.body;
    EXPECT_EQ(r.out.find("mkvmerge warning: \n"), std::string::npos) << "an empty warning is not logged";
  }
}

// The options reach mkvmerge in one option file, every path absolute: an
// output folder that begins with "-", a path with a blank and quotes.
TEST_F(FakeMkvmerge, ArgumentsCarryDelaysNamesAndDefaultsInAnOptionFile) {
  useMkvmerge(
      "echo \"$#\" \"$1\" > \"$(dirname \"$out\")/../../args\"\n"
      "cp \"$options\" \"$(dirname \"$out\")/../../options.json\"\necho whole > \"$out\"");
  fs::create_directories(dir_.path / "-out");
  const CliResult r = mkv({"--output", "-out/it's a \"movie\".mkv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string work = (dir_.path / "-out" / "it's a \"movie\".streams").string() + "/";
  const std::string args = readText((dir_.path / "args").string());
  EXPECT_EQ(args, "1 @" + work + "mkvmerge-options.json\n");
  const std::vector<std::string> options = {"--gui-mode",
                                            "-o",
                                            work + "unfinished-it's a \"movie\".mkv",
                                            "--track-name",
                                            "0:H.264.stream.0",
                                            "--default-track-flag",
                                            "0:yes",
                                            "--sync",
                                            "0:0",
                                            work + "part1.video0.h264",
                                            "--track-name",
                                            "0:DD.stream.00",
                                            "--default-track-flag",
                                            "0:yes",
                                            "--sync",
                                            "0:90",
                                            work + "part1.audio00.ac3"};
  EXPECT_EQ(readText((dir_.path / "options.json").string()), jsonStringArray(options));
  EXPECT_TRUE(fs::exists(dir_.path / "-out" / "it's a \"movie\".mkv"));
  EXPECT_NE(r.out.find("DD.stream.00: delay +90 ms\n"), std::string::npos) << r.out;
}

// A sub-picture stream in which no unit decodes is left out with a line in
// the log; the run goes on without it and leaves nothing of it anywhere.
TEST_F(FakeMkvmerge, SubpicturesThatDoNotDecodeAreLeftOut) {
  useMkvmerge("cp \"$options\" \"$(dirname \"$out\")/../options.json\"\necho whole > \"$out\"");
  fs::create_directories(dir_.path / "disc");
  const std::vector<std::uint8_t> video = standInH264(6000);
  std::vector<std::uint8_t> noise(5000, 0x33);
  noise[2] = 0, noise[3] = 0x10;  // a header that holds: a unit of 13107 bytes, its control sequence at 16
  PsBuilder b;
  mux(b, {{Kind::H264Video, 0xE2, video, {.first = 90000, .step = 3600}, {}, 1000},
          {Kind::Subpicture, 0x20, noise, {.first = 90000, .step = 3600}, {}, 2000}});
  b.save((dir_.path / "disc" / "movie.EVO").string());
  const CliResult r = runCli({"mkv", "disc/movie.EVO", "--output-dir", out()}, dir_.path.string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Subpicture.00: caption 1 at 0:00:00.000 skipped: the stream ends inside the unit.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Subpicture.00 holds no sub-picture that can be decoded; left out.\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(outFiles(), (std::vector<std::string>{"movie.mkv", "options.json"}));
  EXPECT_EQ(readText(out() + "/options.json").find(".sup"), std::string::npos);
}

// mkvmerge takes "--help" for its own option wherever it stands, even as
// the value of --title: such a title is left out, with a line that says so.
TEST_F(FakeMkvmerge, ATitleMkvmergeWouldTakeForAnOptionIsLeftOut) {
  useMkvmerge("cp \"$options\" \"$(dirname \"$out\")/../../options.json\"\necho whole > \"$out\"");
  std::ofstream(dir_.path / "VPLST000.XPL") << R"(<Playlist>
<Title displayName="--help">
<Clip src="file:///dvddisc/HVDVD_TS/movie.MAP"/>
<Video track="1"/>
<Audio streamNumber="1"/>
</Title>
</Playlist>
)";
  const CliResult r = mkv({"--xpl", (dir_.path / "VPLST000.XPL").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("The title \"--help\" would be read by mkvmerge as an option of its own; the file gets no "
                       "title.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(readText((dir_.path / "options.json").string()).find("--title"), std::string::npos);
  EXPECT_EQ(outFiles(), std::vector<std::string>{"--help.mkv"});
}

// Ctrl-C, SIGTERM and SIGHUP (a closed terminal) end the run as Cancel
// does, during the demux pass or while mkvmerge runs, also when mkvmerge
// has closed its output and runs on: what the run wrote is removed, an
// older Matroska file stays, and the exit status names the signal.
TEST_F(FakeMkvmerge, SignalsEndTheRunAndRemoveWhatItWrote) {
  struct Case {
    const char* when;
    int signal;
    int status;
    const char* body;
    bool longSource;
  };
  const Case kCases[] = {
      {"mkvmerge running", SIGINT, 130, "echo '#GUI#progress 10%'\nexec sleep 30", false},
      {"mkvmerge with its output closed", SIGINT, 130, "exec >/dev/null 2>&1\nexec sleep 30", false},
      {"mkvmerge running", SIGTERM, 143, "echo '#GUI#progress 10%'\nexec sleep 30", false},
      {"mkvmerge running", SIGHUP, 129, "echo '#GUI#progress 10%'\nexec sleep 30", false},
      {"the demux pass", SIGTERM, 143, "echo whole > \"$out\"", true},
  };
  const std::string source = (dir_.path / "movie.EVO").string();
  const auto sourceSize = fs::file_size(source);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.when) + ", signal " + std::to_string(c.signal));
    fs::resize_file(source, c.longSource ? std::uintmax_t{1} << 30 : sourceSize);  // zeros, sparse
    std::ofstream(out() + "/movie.mkv") << "an older file";
    useMkvmerge(c.body);
    // The signal goes when the run has begun what the case is about.
    const std::string mark =
        out() + (c.longSource ? "/movie.streams/part1.video0" : "/movie.streams/unfinished-movie.mkv");
    bool sent = false;
    test::CliLimits limits;
    limits.timeout = std::chrono::seconds(20);
    limits.whileRunning = [&](pid_t cli) {
      if (!sent && fs::exists(mark)) sent = ::kill(cli, c.signal) == 0;
    };
    const CliResult r = mkv({}, limits);
    EXPECT_TRUE(sent);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find("Cancelled: no Matroska file was made.\n"), std::string::npos) << r.out;
    if (c.longSource) {
      EXPECT_EQ(r.out.find(": delay"), std::string::npos) << "stopped in the pass\n" << r.out;
    }
    EXPECT_EQ(outFiles(), std::vector<std::string>{"movie.mkv"});
    EXPECT_EQ(readText(out() + "/movie.mkv"), "an older file");
  }
}

TEST_F(FakeMkvmerge, RefusedBeforeAnythingIsWritten) {
  useMkvmerge("echo whole > \"$out\"");
  const std::string playlist = (dir_.path / "VPLST000.XPL").string();
  const std::string playlistText = R"(<Playlist>
<Title displayName="Main">
<Clip src="file:///dvddisc/HVDVD_TS/movie.MAP"/>
<Video track="1"/>
<Audio streamNumber="1"/>
</Title>
</Playlist>
)";
  std::ofstream(playlist) << playlistText;
  const std::string movie = (dir_.path / "movie.EVO").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case kCases[] = {
      {{"--only", "audio00"}, "No video stream is checked: a Matroska file needs one."},
      {{"--output", movie}, "It is the source being read."},
      {{"--xpl", playlist, "--output", playlist}, "It is the playlist being read."},
      {{"--output", out()}, "/out\". It is a folder."},
      {{"--output=" + out() + "/"}, "/out/\". It is a folder."},
      {{"--output", "/dev/null"}, "Cannot create file \"/dev/null\". It is a device, not a file."},
  };
  for (const auto& c : kCases) {
    const CliResult r = mkv(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(outFiles(), std::vector<std::string>{}) << c.message;
  }
  // The chapters of Read XPL, aimed at the playlist or the source.
  for (const auto& [target, what] : {std::pair{playlist, "playlist"}, std::pair{movie, "source"}}) {
    const CliResult r = runCli({"xpl", playlist, "--source", movie, "--chapters", target}, dir_.path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kestrix-cli: Cannot create file \"" + target + "\". It is the " + what + " being read.\n");
    EXPECT_EQ(r.out, "") << "refused before Read XPL";
  }
  EXPECT_EQ(readText(playlist), playlistText);
  EXPECT_EQ(fs::file_size(movie), fs::file_size(dir_.path / "movie.EVO"));
  EXPECT_TRUE(fs::is_character_file("/dev/null")) << "an output that is no file of ours is left alone";

  ::setenv("PATH", (dir_.path / "out").string().c_str(), 1);  // no mkvmerge anywhere
  const CliResult missing = mkv();
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, std::string("kestrix-cli: ") + kMkvmergeMissing + "\n");
  EXPECT_EQ(missing.out, "") << "nothing is scanned without mkvmerge";
}

// The Matroska file takes the source's name less its extension, in the
// output folder; what goes beside it goes beside --output. An option's
// value may be joined to it with "=", and after "--" a name that begins
// with "-" is the source.
TEST_F(FakeMkvmerge, NamesAndPlacesOfTheOutputs) {
  useMkvmerge("echo whole > \"$out\"");
  const std::string movie = (dir_.path / "movie.EVO").string();
  struct Case {
    const char* source;
    const char* mkv;
  };
  for (const Case c :
       {Case{"movie.mpeg", "movie.mkv"}, Case{"VTS_01_1", "VTS_01_1.mkv"}, Case{"-a.b.vob", "-a.b.mkv"}}) {
    fs::copy_file(movie, dir_.path / c.source);
    const CliResult r = runCli({"mkv", "--output-dir=out", "--", c.source}, dir_.path.string());
    EXPECT_EQ(r.status, 0) << c.source << r.err;
    EXPECT_EQ(outFiles(), std::vector<std::string>{c.mkv}) << c.source;
    fs::remove(out() + "/" + c.mkv);
  }

  // The LPCM stream of both parts goes beside the Matroska file, named as
  // Demux names it.
  const std::string feature = writeLpcmPair(3000);
  fs::create_directories(dir_.path / "elsewhere");
  const CliResult r =
      runCli({"mkv", feature, "--output-dir", out(), "--output", "elsewhere/feature.mkv"}, dir_.path.string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(outFiles(), std::vector<std::string>{});
  const std::string side = "FEATURE_1_2.LPCM.stream.00.mpa";
  EXPECT_EQ(filesIn((dir_.path / "elsewhere").string()), (std::vector<std::string>{side, "feature.mkv"}));
  EXPECT_NE(r.out.find("demuxed to elsewhere/" + side + "\n"), std::string::npos) << r.out;

  // A Matroska file named like it would replace it: refused before the work.
  const CliResult clash = runCli({"mkv", feature, "--output", "elsewhere/" + side}, dir_.path.string());
  EXPECT_EQ(clash.status, 1);
  EXPECT_EQ(clash.err,
            "kestrix-cli: Cannot create file \"elsewhere/" + side + "\". It is another output of this run.\n");
}

// A work folder of that name already there (streams an earlier run kept)
// is left as it is: the run takes a folder of its own and removes only that.
TEST_F(FakeMkvmerge, WorkFolderIsTheRunsOwn) {
  useMkvmerge("echo whole > \"$out\"");
  const fs::path earlier = dir_.path / "out" / "movie.streams";
  fs::create_directories(earlier);
  std::ofstream(earlier / "part1.video0.h264") << "kept by an earlier run";
  std::ofstream(out() + "/movie.streams-2") << "a file, not a folder";
  const CliResult r = mkv({"--keep-streams"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readText((earlier / "part1.video0.h264").string()), "kept by an earlier run");
  EXPECT_EQ(filesIn(earlier.string()), std::vector<std::string>{"part1.video0.h264"});
  EXPECT_EQ(readText(out() + "/movie.streams-2"), "a file, not a folder");
  EXPECT_NE(r.out.find("The demuxed streams are kept in " + out() + "/movie.streams-3\n"), std::string::npos) << r.out;
  EXPECT_EQ(filesIn(out() + "/movie.streams-3"),
            (std::vector<std::string>{"mkvmerge-options.json", "part1.audio00.ac3", "part1.video0.h264"}));

  // Without --keep-streams the run's own folder goes, the earlier one stays.
  fs::remove_all(out() + "/movie.streams-3");
  const CliResult again = mkv();
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(outFiles(), (std::vector<std::string>{"movie.mkv", "movie.streams", "movie.streams-2"}));
  EXPECT_EQ(readText((earlier / "part1.video0.h264").string()), "kept by an earlier run");
}

// A file that a full disk cuts short is removed with the rest: a side file
// (the raw LPCM streams of both parts fit the limit each, but not
// together), or the WAV that an LPCM stream becomes in the work folder.
TEST_F(FakeMkvmerge, AFullDiskLeavesNothingBehind) {
  useMkvmerge("echo whole > \"$out\"");
  const struct {
    std::size_t lpcmBytes;
    bool reserved;
    const char* cutShort;
  } cases[] = {
      {40000, true, "/FEATURE_1_2.LPCM.stream.00.mpa\". File too large"},
      {70000, false, "/part1.audio00\". File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cutShort);
    const std::string feature = writeLpcmPair(c.lpcmBytes, c.reserved);
    const CliResult r = runCli({"mkv", feature, "--output-dir", out()}, dir_.path.string(), {.fileSize = 60000});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find(c.cutShort), std::string::npos) << r.err;
    EXPECT_EQ(outFiles(), std::vector<std::string>{});
  }
}

// The free space is asked of the nearest folder there is, when the output's
// folder is yet to be made; nothing is made when it does not suffice.
TEST_F(FakeMkvmerge, FreeSpaceOfTheNearestFolder) {
  useMkvmerge("echo whole > \"$out\"");
  fs::resize_file(dir_.path / "movie.EVO", std::uintmax_t{4} << 40);  // 4 TiB of zeros, sparse
  const CliResult r = mkv({"--output", out() + "/new/deeper/movie.mkv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("kestrix-cli: Not enough free space for \"" + out() + "/new/deeper/movie.mkv\""))
      << r.err;
  EXPECT_EQ(outFiles(), std::vector<std::string>{});
}

// When there is nothing to take, the words say why.
TEST_F(FakeMkvmerge, NothingToTakeIsSaidAsItIs) {
  useMkvmerge("echo whole > \"$out\"");
  const Bytes movie = readBytes((dir_.path / "movie.EVO").string());
  Bytes mp4 = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'};
  mp4.resize(4096);
  PsBuilder audioOnly;
  const std::vector<std::uint8_t> audio(3000, 0x22);
  mux(audioOnly, {{Kind::Ac3, 0x80, audio, {.first = 90000, .step = 2880}, {}, 500}});
  std::ofstream(dir_.path / "VPLST000.XPL") << R"(<Playlist>
<Title displayName="Other">
<Clip src="file:///dvddisc/HVDVD_TS/OTHER.MAP"/>
<Video track="1"/>
</Title>
</Playlist>
)";
  struct Case {
    std::string source;
    Bytes bytes;
    std::vector<std::string> more;
    std::string error;
  };
  const std::string so = ", so there is nothing to put into a Matroska file.\n";
  const Case kCases[] = {
      {"empty.EVO", {}, {}, "\"empty.EVO\" is empty" + so},
      {"clip.mp4", mp4, {}, "No stream was found in \"clip.mp4\"" + so},
      {"movie.EVO", movie, {"--xpl", "VPLST000.XPL"}, "The playlist names no stream for movie" + so},
      {"movie.EVO", movie, {"--skip", "video0,audio00"}, "No stream is checked" + so},
      {"audio.EVO", audioOnly.bytes(), {}, "No video stream was found in audio.EVO: a Matroska file needs one.\n"},
  };
  for (const auto& c : kCases) {
    writeBytes((dir_.path / c.source).string(), c.bytes);
    std::vector<std::string> args = {"mkv", c.source, "--output-dir", "out"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const CliResult r = runCli(args, dir_.path.string());
    EXPECT_EQ(r.status, 1) << c.source;
    EXPECT_EQ(r.err, "kestrix-cli: " + c.error);
    EXPECT_EQ(outFiles(), std::vector<std::string>{}) << c.source;
  }
}

// A source that does not begin as a program stream is warned about by the
// Matroska run too, as by Read EVO before it.
TEST_F(FakeMkvmerge, AForeignFileIsWarnedAbout) {
  useMkvmerge("echo whole > \"$out\"");
  Bytes odd = {0x1A, 0x45, 0xDF, 0xA3};
  odd.resize(kBlockSize);  // then the program stream, past what the check reads
  const Bytes movie = readBytes((dir_.path / "movie.EVO").string());
  odd.insert(odd.end(), movie.begin(), movie.end());
  writeBytes((dir_.path / "odd.EVO").string(), odd);
  const CliResult r = runCli({"mkv", "odd.EVO", "--output-dir", "out"}, dir_.path.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string warning =
      "Warning: \"odd.EVO\" is not an MPEG program stream (it looks like a Matroska or WebM file); what follows may "
      "be noise.\n";
  const std::size_t first = r.out.find(warning);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(warning, first + 1), std::string::npos) << "warned by the Matroska run too\n" << r.out;
}

}  // namespace
}  // namespace kx
