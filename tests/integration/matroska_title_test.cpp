// kestrix-cli mkv DISC --title: a disc's title made into one Matroska file,
// read back by mkvmerge, mkvextract and ffprobe.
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
#include "fixtures/media_tool_test.h"
#include "fixtures/scratch_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace kx::fixtures;
using test::CliResult;
using test::runCli;

class MatroskaTitle : public MediaToolTest {
 protected:
  MatroskaTitle() : MediaToolTest("kestrix_title_", Tools::FfmpegAndMkvmerge) {}
  void prepare() override { disc_ = writeTitleDisc((dir_.path / "DISC").string()); }
  // What a player sees of a Matroska file: its streams, every packet's time
  // and size, its chapters.
  std::string probe(const std::string& file) const {
    return run(
        {"ffprobe", "-v", "error", "-show_entries",
         "stream=index,codec_name:stream_tags=language,title:packet=stream_index,pts_time,size:chapter=start_time,"
         "end_time:chapter_tags=title",
         "-of", "csv", file},
        "probe.csv");
  }
  CliResult make(const std::string& title) const {
    return runCli({"mkv", disc_.root, "--title", title, "--output-dir", out()}, dir_.path.string());
  }

  TitleDisc disc_;
};

// Each stream's packet times in the Matroska file, in file order.
std::map<int, std::vector<double>> packetTimes(const std::string& csv) {
  std::map<int, std::vector<double>> times;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    int stream = 0;
    double pts = 0;
    if (std::sscanf(line.c_str(), "%d,%lf", &stream, &pts) == 2) times[stream].push_back(pts);
  }
  return times;
}

// The first of `times` at or after `from`.
double firstFrom(const std::vector<double>& times, double from) {
  double first = 1e9;
  for (double t : times)
    if (t >= from - 1e-9 && t < first) first = t;
  return first;
}

// The properties of the track named `name` in mkvmerge's -J output.
std::string trackProperties(const std::string& json, const std::string& name) {
  const std::size_t at = json.find(R"("track_name": ")" + name + "\"");
  if (at == std::string::npos) return {};
  const std::size_t begin = json.rfind("\"properties\"", at);
  return json.substr(begin, json.find('}', at) - begin);
}

std::string chapterStarts(const std::string& xml) {
  std::string starts;
  const std::string open = "<ChapterTimeStart>";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1))
    starts += xml.substr(at + open.size(), 18) + "\n";
  return starts;
}

// Three clips of free names, the middle one playing track 1 from stream 2
// and track 2 from stream 1, and its subtitles from sub-picture stream 2:
// each track is its own tone through every clip, every clip's audio and
// caption at its own delay after that clip's first picture, and the
// chapters where each clip's pictures put them.
TEST_F(MatroskaTitle, ThreeClipsWithTheirOwnStreamsBecomeOneFileInSync) {
  const CliResult r = make("1");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::string mkv = out() + "/Three Clips.mkv";
  ASSERT_TRUE(fs::exists(mkv)) << r.out;
  EXPECT_FALSE(fs::exists(out() + "/Three Clips.streams"));
  for (const std::string line :
       {"DD.2ch.stream.00.Main: delay +90 ms", "DD.2ch.stream.01.Commentary: delay +90 ms",
        "8bitRLE.stream.00.Captions: 3 captions as PGS", "4 chapters from the playlist", "Opening file Middle_Bit.EVO"})
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;

  const std::string json = run({"mkvmerge", "-J", mkv}, "identify.json");
  for (const std::string expected :
       {R"("title": "Three Clips")", R"("track_name": "Main")", R"("track_name": "Commentary")",
        R"("language_ietf": "en")", R"("language_ietf": "fr")", R"("codec": "HDMV PGS")", R"("track_name": "Captions")",
        R"("language_ietf": "de")", R"("num_entries": 4)"})
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;

  // fr:03 (director's comments) and de:09 (forced captions) as Matroska's flags.
  const auto flagsOf = [&](const std::string& name) {
    std::string flags;
    for (const std::string flag : {"flag_commentary", "flag_hearing_impaired", "flag_visual_impaired", "forced_track"})
      if (trackProperties(json, name).find("\"" + flag + "\": true") != std::string::npos) flags += flag + " ";
    return flags;
  };
  EXPECT_EQ(flagsOf("Main"), "");
  EXPECT_EQ(flagsOf("Commentary"), "flag_commentary ");
  EXPECT_EQ(flagsOf("Captions"), "forced_track ");

  // Each audio track holds, in order, the bytes that each clip's stream for
  // it carries.
  const std::string a1 = (dir_.path / "a1.ac3").string(), a2 = (dir_.path / "a2.ac3").string();
  ASSERT_EQ(runTool({"mkvextract", mkv, "tracks", "1:" + a1, "2:" + a2}), 0);
  for (int track = 0; track < 2; ++track) {
    Bytes expected;
    for (int clip = 0; clip < 3; ++clip) {
      const int stream = clip == 1 ? 1 - track : track;
      expected.insert(expected.end(), disc_.audio[clip][stream].begin(), disc_.audio[clip][stream].end());
    }
    EXPECT_EQ(readBytes(track == 0 ? a1 : a2), expected) << "audio track " << track + 1;
  }

  // Clip k's pictures follow the k seconds of pictures before it; its first
  // audio packet lies at its own delay after its first picture.
  const auto times = packetTimes(
      run({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time", "-of", "csv=p=0", mkv},
          "packets.csv"));
  for (int clip = 0; clip < 3; ++clip) {
    EXPECT_NEAR(firstFrom(times.at(0), clip), clip, 1e-6) << "clip " << clip;
    for (int stream = 1; stream <= 2; ++stream)
      EXPECT_NEAR(firstFrom(times.at(stream), clip), clip + kClipAudioDelayMs[clip] / 1000.0, 0.001)
          << "clip " << clip << ", stream " << stream;
    EXPECT_NEAR(firstFrom(times.at(3), clip), clip + kClipCaptionMs[clip] / 1000.0, 0.001) << "clip " << clip;
  }

  // Chapters at 30, 90 and 150 counts lie 30 counts (0.5005 s) into their
  // clips, each clip starting where the pictures before it end.
  EXPECT_EQ(chapterStarts(run({"mkvextract", mkv, "chapters", "-"}, "chapters.xml")),
            "00:00:00.000000000\n00:00:00.500500000\n00:00:01.500500000\n00:00:02.500500000\n");
}

// The frames of a file as ffmpeg decodes them, one checksum line each.
std::vector<std::string> frameSums(const std::string& path, const std::string& csvPath) {
  runTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"}, csvPath);
  std::vector<std::string> sums;
  std::istringstream in(readText(csvPath));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') sums.push_back(line.substr(line.rfind(',') + 1));
  return sums;
}

// A clip from the middle of an EVO with a navigation pack before every
// group of pictures, and one from its start that ends early: the file holds
// exactly the pictures of the EVOBUs that hold the clip, the cut is said in
// the log, and the chapter and the audio count from the cut's first picture.
TEST_F(MatroskaTitle, ACutClipHoldsThePicturesOfItsEvobus) {
  const std::vector<std::string> all = frameSums(mediaFile(Media::H264Gops), (dir_.path / "all.md5").string());
  ASSERT_GE(all.size(), static_cast<std::size_t>(kCutFirstPicture + kCutPictures));
  const struct {
    const char* id;
    const char* title;
    const char* evobus;  // where the log says the cut fell
    int firstPicture;
    const char* chapter;  // 30 counts after the clip's first picture
  } cases[] = {
      {"Cut", "Cut Scene", " (EVOBU 3 to 4), 0.001 s before the clip's first picture and ", kCutFirstPicture,
       "00:00:00.501300000\n"},  // the first picture 72 ticks into the cut
      {"Early", "Early Scene", " (EVOBU 1 to 2), 0.000 s before the clip's first picture and ", 0,
       "00:00:00.500500000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const CliResult r = make(c.id);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("SCENES.EVO cut at EVOBU boundaries: bytes "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.evobus), std::string::npos) << r.out;
    const std::string mkv = out() + "/" + c.title + ".mkv";
    ASSERT_TRUE(fs::exists(mkv)) << r.out;

    const std::vector<std::string> cut(all.begin() + c.firstPicture, all.begin() + c.firstPicture + kCutPictures);
    EXPECT_EQ(frameSums(mkv, (dir_.path / "cut.md5").string()), cut);
    const auto times = packetTimes(
        run({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time", "-of", "csv=p=0", mkv},
            "packets.csv"));
    EXPECT_NEAR(firstFrom(times.at(0), 0), 0.0, 1e-6);
    EXPECT_NEAR(firstFrom(times.at(1), 0), kCutAudioDelayMs / 1000.0, 0.001);
    EXPECT_EQ(chapterStarts(run({"mkvextract", mkv, "chapters", "-"}, "chapters.xml")), c.chapter);
  }
}

// Clips that lack tracks leave gaps: each track goes on with the next clip
// that has it, at that clip's time, and ends with the last that has it; the
// log names each clip and the track it lacks.
TEST_F(MatroskaTitle, AClipThatLacksATrackLeavesAGapInIt) {
  const CliResult r = make("Lacking");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::string mkv = out() + "/Lacking.mkv";
  ASSERT_TRUE(fs::exists(mkv)) << r.out;
  for (const std::string line :
       {"Title 5 (\"Lacking\"), clip 2 (Middle_Bit) lacks Audio track 2: the track has a gap there.",
        "Title 5 (\"Lacking\"), clip 2 (Middle_Bit) lacks Subtitle track 1: the track has a gap there.",
        "Title 5 (\"Lacking\"), clip 3 (LASTONE) lacks Audio track 1: the track has a gap there.",
        "Title 5 (\"Lacking\"), clip 3 (LASTONE) lacks Audio track 2: the track has a gap there.",
        "8bitRLE.stream.00.: 2 captions as PGS"})
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;

  // Audio track 1 is clip 1's stream 1 and clip 2's stream 2; track 2 clip 1's stream 2.
  const std::string a1 = (dir_.path / "a1.ac3").string(), a2 = (dir_.path / "a2.ac3").string();
  ASSERT_EQ(runTool({"mkvextract", mkv, "tracks", "1:" + a1, "2:" + a2}), 0);
  Bytes track1 = disc_.audio[0][0];
  track1.insert(track1.end(), disc_.audio[1][1].begin(), disc_.audio[1][1].end());
  EXPECT_EQ(readBytes(a1), track1);
  EXPECT_EQ(readBytes(a2), disc_.audio[0][1]);

  const auto times = packetTimes(
      run({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time", "-of", "csv=p=0", mkv},
          "packets.csv"));
  for (int clip = 0; clip < 3; ++clip) EXPECT_NEAR(firstFrom(times.at(0), clip), clip, 1e-6) << "clip " << clip;
  EXPECT_NEAR(firstFrom(times.at(1), 1), 1 + kClipAudioDelayMs[1] / 1000.0, 0.001);
  EXPECT_GT(firstFrom(times.at(1), 2), 100) << "audio track 1 ends with clip 2";
  EXPECT_GT(firstFrom(times.at(2), 1), 100) << "audio track 2 ends with clip 1";
  // The caption of clip 3 at its time after the gap of clip 2.
  EXPECT_NEAR(firstFrom(times.at(3), 0), kClipCaptionMs[0] / 1000.0, 0.001);
  EXPECT_NEAR(firstFrom(times.at(3), 1), 2 + kClipCaptionMs[2] / 1000.0, 0.001);
}

// The first play title is made as any title is, named "First Play".
TEST_F(MatroskaTitle, TheFirstPlayTitleIsMadeWithTitleFirst) {
  const CliResult r = make("first");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::string json = run({"mkvmerge", "-J", out() + "/First Play.mkv"}, "identify.json");
  EXPECT_NE(json.find(R"("title": "First Play")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("codec": "AC-3")"), std::string::npos) << json;
}

// Titles that can not be made are refused before anything is written, each
// naming the title and the clip or file at fault.
TEST_F(MatroskaTitle, TitlesThatCanNotBeMadeAreRefused) {
  const struct {
    const char* title;
    std::string message;
  } cases[] = {
      {"9", "has no title \"9\" (titles 1 to 7, or an id, or main, or first)"},
      {"Gone", "Title 3 (\"Gone\"), clip 1 (GONE): its EVO \"GONE.EVO\" is missing"},
      {"Angles",
       "Title 4 (\"Angles\") can not be made into one file: clip 1 (reelA) is an angle block (angleNumber 2)"},
      {"6", "starts after the last picture of \"" + disc_.root + "/HVDVD_TS/SCENES.EVO\""},
  };
  for (const auto& c : cases) {
    const CliResult r = make(c.title);
    EXPECT_EQ(r.status, 1) << c.title << "\n" << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.title << "\n" << r.err;
    EXPECT_TRUE(fs::is_empty(out())) << c.title << ": nothing is left behind";
  }
}

// Without --title a disc's titles are listed to choose from; --title and
// --playlist pick from a disc only, and a disc's playlist is its own: each
// a usage error (exit 2) that writes nothing.
TEST_F(MatroskaTitle, WithoutATitleTheTitlesAreListed) {
  const CliResult r = runCli({"mkv", disc_.root, "--output-dir", out()}, dir_.path.string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Title 1: Three Clips (id Three), main title\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("choose the title to make with --title N"), std::string::npos) << r.err;
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"mkv", disc_.clips[0], "--title", "1"},
       "--title picks a title of a disc, and \"" + disc_.clips[0] + "\" is no"},
      {{"mkv", disc_.clips[0], "--playlist", "1"}, "--playlist picks a title of a disc"},
      {{"mkv", disc_.root, "--title", "1", "--xpl", disc_.root + "/ADV_OBJ/VPLST000.XPL"},
       "--xpl does not apply to a disc"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output-dir", out()});
    const CliResult usage = runCli(args, dir_.path.string());
    EXPECT_EQ(usage.status, 2) << c.error;
    EXPECT_NE(usage.err.find(c.error), std::string::npos) << usage.err;
  }
  EXPECT_TRUE(fs::is_empty(out()));
}

// Several titles in one go: `all` takes those with video at or above the
// minimum length, as `titles` says, each file as its own --title run makes
// it; a title that can not be made in the middle of a list is passed over,
// the others made, and the run exits 1 naming it.
TEST_F(MatroskaTitle, SeveralTitlesBecomeOneFileEachAndARefusedOneIsPassedOver) {
  const CliResult listed = runCli({"titles", disc_.root, "--min-length", "2"}, dir_.path.string());
  EXPECT_NE(listed.out.find("All        titles 1, 5: what --title all takes (with video, at least 2 s long)\n"),
            std::string::npos)
      << listed.out;

  const CliResult all =
      runCli({"mkv", disc_.root, "--title", "all", "--min-length", "2", "--output-dir", out()}, dir_.path.string());
  ASSERT_EQ(all.status, 0) << all.err << all.out;
  EXPECT_EQ(dir_.names("out"), (std::vector<std::string>{"Lacking.mkv", "Three Clips.mkv"}));
  EXPECT_NE(all.out.find("2 of 2 titles made:\n"), std::string::npos) << all.out;
  for (const auto& [title, name] : {std::pair{"1", "Three Clips"}, std::pair{"Lacking", "Lacking"}}) {
    const std::string single = (dir_.path / "single").string();
    const CliResult one = runCli({"mkv", disc_.root, "--title", title, "--output-dir", single}, dir_.path.string());
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(probe(out() + "/" + name + ".mkv"), probe(single + "/" + name + ".mkv")) << name;
  }

  const std::string listOut = (dir_.path / "list").string();
  const CliResult list =
      runCli({"mkv", disc_.root, "--title", "2,Gone,7", "--output-dir", listOut}, dir_.path.string());
  EXPECT_EQ(list.status, 1) << list.err;
  EXPECT_NE(list.err.find(
                "Not made:\ntitle 3 (\"Gone\"): Title 3 (\"Gone\"), clip 1 (GONE): its EVO \"GONE.EVO\" is missing"),
            std::string::npos)
      << list.err;
  EXPECT_NE(
      list.out.find("  Title 3 \"Gone\": not made. Title 3 (\"Gone\"), clip 1 (GONE): its EVO \"GONE.EVO\" is missing"),
      std::string::npos)
      << list.out;
  EXPECT_EQ(dir_.names("list"), (std::vector<std::string>{"Cut Scene.mkv", "Early Scene.mkv"}));

  const CliResult oneFile = runCli({"mkv", disc_.root, "--title", "1,2", "--output", "x.mkv"}, dir_.path.string());
  EXPECT_EQ(oneFile.status, 2);
  EXPECT_NE(oneFile.err.find("--output names one file, and --title 1,2 makes 2 titles"), std::string::npos)
      << oneFile.err;
}

// --only and --skip name a title's tracks by their boxes.
TEST_F(MatroskaTitle, SkippedTracksAreLeftOut) {
  const CliResult r = runCli({"mkv", disc_.root, "--title", "main", "--skip", "audio00,sub00", "--output-dir", out()},
                             dir_.path.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::string json = run({"mkvmerge", "-J", out() + "/Three Clips.mkv"}, "identify.json");
  EXPECT_NE(json.find(R"("track_name": "Commentary")"), std::string::npos) << json;
  for (const std::string gone : {R"("track_name": "Main")", R"("codec": "HDMV PGS")"})
    EXPECT_EQ(json.find(gone), std::string::npos) << gone << "\n" << json;
  // The middle clip plays the track from stream 1, whose own box is the
  // skipped track's: it is written all the same.
  const std::string a = (dir_.path / "a.ac3").string();
  ASSERT_EQ(runTool({"mkvextract", out() + "/Three Clips.mkv", "tracks", "1:" + a}), 0);
  Bytes expected;
  for (int clip = 0; clip < 3; ++clip) {
    const Bytes& piece = disc_.audio[clip][clip == 1 ? 0 : 1];
    expected.insert(expected.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(readBytes(a), expected);
}

}  // namespace
}  // namespace kx
