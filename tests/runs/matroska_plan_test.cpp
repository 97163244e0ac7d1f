#include "runs/matroska_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"

namespace kx {
namespace {

constexpr int kVideo = videoOutput(0);
constexpr int kAudio = audioOutput(0);
constexpr int kSecondAudio = audioOutput(1);
constexpr int kSubtitles = subpictureOutput(0);

// A stream stamped from `first` to `last` (ticks), a picture or an audio
// frame every 3600 ticks.
StreamTiming timing(std::uint64_t first, std::uint64_t last) {
  StreamTiming t;
  for (std::uint64_t pts = first; pts <= last; pts += 3600) t.stamp(pts);
  return t;
}

// One part as a demux leaves it: MPEG-2 video from `videoFirst`, each
// audio stream (output, id, first stamp) with its work file; sub-pictures
// 00 when `subtitles`.
struct AudioStream {
  int output;
  std::int32_t id;
  std::uint64_t first;
  std::optional<LpcmFormat> wav = std::nullopt;
};

PartResult part(const std::string& source, std::uint64_t videoFirst, std::vector<AudioStream> audio,
                bool subtitles = false) {
  PartResult p;
  p.source = "/disc/" + source;
  p.videoIds.fill(-1);
  p.audioIds.fill(-1);
  p.files[kVideo] = "/work/" + source + ".video0";
  p.videoIds[0] = 0xE0;
  p.timings[kVideo] = timing(videoFirst, videoFirst + 90000 - 3600);  // one second
  for (int output = kAudio; output < audioOutput(3); ++output)
    p.files[static_cast<std::size_t>(output)] = "/work/" + source + ".audio" + std::to_string(output - kAudio);
  for (const AudioStream& a : audio) {
    p.audioIds[static_cast<std::size_t>(a.output - kAudio)] = a.id;
    p.timings[static_cast<std::size_t>(a.output)] = timing(a.first, a.first + 90000 - 3600);
    p.wavFormats[static_cast<std::size_t>(a.output - kAudio)] = a.wav;
  }
  if (subtitles) p.files[kSubtitles] = "/work/" + source + ".sub00";
  return p;
}

PlanInput input(std::vector<PartResult> parts) {
  PlanInput in;
  in.parts = std::move(parts);
  for (int output = 0; output < kOutputCount; ++output)
    in.captions[static_cast<std::size_t>(output)] = "box" + std::to_string(output);
  in.title.found = true;
  in.title.audioLanguages[0] = "fr";
  in.title.audioDescriptions[1] = "Commentary";
  return in;
}

std::string lines(const std::vector<std::string>& log) {
  std::string text;
  for (const std::string& line : log) text += line + "\n";
  return text;
}

// The pieces of a planned track as "file sync" lines.
std::string pieces(const MatroskaTrack& track) {
  std::string text;
  for (const TrackPiece& piece : track.pieces) text += piece.file + " " + std::to_string(piece.sync.ms()) + "\n";
  return text;
}

const LpcmFormat kStereo48{16, 48000, 2};
const LpcmFormat kStereo96{24, 96000, 2};

// Two parts, each a second of video: what each track gets and what the
// log says, from made-up results alone.
TEST(MatroskaPlan, TracksPiecesAndSyncsOfTwoParts) {
  const MatroskaPlan plan = planMatroska(input({
      part("FEATURE_1.EVO", 90000, {{kAudio, 0x80, 90000 + 8100}, {kSecondAudio, 0x81, 90000}}, true),
      part("FEATURE_2.EVO", 5000, {{kAudio, 0x80, 5000 + 1800}}, true),
  }));
  ASSERT_EQ(plan.tracks.size(), 3u);
  EXPECT_EQ(plan.tracks[0].output, kVideo);
  EXPECT_EQ(pieces(plan.tracks[0].track), "/work/FEATURE_1.EVO.video0.m2v 0\n/work/FEATURE_2.EVO.video0.m2v 0\n");
  EXPECT_TRUE(plan.tracks[0].track.isDefault);
  // 90 ms in; the second part's piece 20 ms after that part's video, which
  // starts where the first part's ended: 90 ms after the first piece's end.
  EXPECT_EQ(pieces(plan.tracks[1].track), "/work/FEATURE_1.EVO.audio0.ac3 90\n/work/FEATURE_2.EVO.audio0.ac3 -70\n");
  EXPECT_EQ(plan.tracks[1].track.language, "fr");
  EXPECT_TRUE(plan.tracks[1].track.isDefault);
  EXPECT_EQ(plan.tracks[2].track.name, "Commentary");
  EXPECT_FALSE(plan.tracks[2].track.isDefault);
  ASSERT_EQ(plan.subtitles.size(), 1u);
  ASSERT_EQ(plan.subtitles[0].pieces.size(), 2u);
  // The records' 32-bit stamps moved to the file's clock: each part's video
  // start to where the part starts.
  EXPECT_EQ(plan.subtitles[0].pieces[0].shift.ticks(), -90000);
  EXPECT_EQ(plan.subtitles[0].pieces[1].shift.ticks(), 90000 - 5000);
  EXPECT_EQ(lines(plan.log),
            "box0: delay +0 ms\nbox0: delay +0 ms in FEATURE_2.EVO\n"
            "box2: delay +90 ms\nbox2: delay -70 ms in FEATURE_2.EVO\n"
            "box3: delay +0 ms\nbox3 is not in FEATURE_2.EVO: the track has nothing for that part.\n"
            "box4 holds no stream with time stamps in FEATURE_1.EVO or FEATURE_2.EVO; left out.\n");
}

// What can not go into the file goes beside it, or is left out, with the
// words that say so.
TEST(MatroskaPlan, WhatGoesBesideTheFileOrIsLeftOut) {
  const struct {
    const char* what;
    std::vector<PartResult> parts;
    std::vector<int> beside;
    std::size_t besidePieces;
    std::string logged;
  } cases[] = {
      {"LPCM not converted from its start",
       {part("A.EVO", 90000, {{kAudio, 0xA0, 90000}})},
       {kAudio},
       0,
       "box0: delay +0 ms\n"  // box2 goes beside with no word of its own here
       "box3 holds no stream with time stamps in A.EVO; left out.\n"
       "box4 holds no stream with time stamps in A.EVO; left out.\n"},
      {"LPCM of another format in the second part",
       {part("FEATURE_1.EVO", 90000, {{kAudio, 0xA0, 90000, kStereo48}}),
        part("FEATURE_2.EVO", 90000, {{kAudio, 0xA0, 90000, kStereo96}})},
       {},
       1,
       "box0: delay +0 ms\nbox0: delay +0 ms in FEATURE_2.EVO\nbox2: delay +0 ms\n"
       "box3 holds no stream with time stamps in FEATURE_1.EVO or FEATURE_2.EVO; left out.\n"
       "box4 holds no stream with time stamps in FEATURE_1.EVO or FEATURE_2.EVO; left out.\n"},
      {"a part without the video",
       {part("FEATURE_1.EVO", 90000, {{kAudio, 0x80, 90000}}),
        [] {
          PartResult p = part("FEATURE_2.EVO", 90000, {{kAudio, 0x80, 90000}});
          p.timings[kVideo] = {};
          return p;
        }()},
       {},
       0,
       "FEATURE_2.EVO holds no box0 with time stamps: it is left out.\nbox0: delay +0 ms\nbox2: delay +0 ms\n"
       "box3 holds no stream with time stamps in FEATURE_1.EVO; left out.\n"
       "box4 holds no stream with time stamps in FEATURE_1.EVO; left out.\n"},
      {"MPEG audio",
       {[] {
         PartResult p = part("VTS_01_1.VOB", 90000, {});
         p.mpegAudioStreams = 0b101;
         return p;
       }()},
       {},
       0,
       "box0: delay +0 ms\n"
       "box2 holds no stream with time stamps in VTS_01_1.VOB; left out.\n"
       "box3 holds no stream with time stamps in VTS_01_1.VOB; left out.\n"
       "box4 holds no stream with time stamps in VTS_01_1.VOB; left out.\n"
       "MPEG audio stream 0xC0 is not taken into the Matroska file: Kestrix does not demux MPEG audio.\n"
       "MPEG audio stream 0xC2 is not taken into the Matroska file: Kestrix does not demux MPEG audio.\n"},
  };
  for (const auto& c : cases) {
    const MatroskaPlan plan = planMatroska(input(c.parts));
    EXPECT_EQ(plan.beside, c.beside) << c.what;
    EXPECT_EQ(plan.besidePieces.size(), c.besidePieces) << c.what;
    EXPECT_EQ(lines(plan.log), c.logged) << c.what;
  }
}

ChapterMark chapter(std::int64_t seconds, const std::string& name) { return {MediaTime::fromSeconds(seconds), name}; }

TitleClip clip(const std::string& stem, std::int64_t beginSeconds, std::int64_t endSeconds) {
  TitleClip c;
  c.stem = stem;
  c.titleBegin = MediaTime::fromSeconds(beginSeconds);
  c.titleEnd = MediaTime::fromSeconds(endSeconds);
  return c;
}

// The title's chapters inside the parts that go into the file, on its clock.
TEST(MatroskaPlan, ChaptersOfThePartsRead) {
  const struct {
    const char* what;
    std::vector<std::string> sources;
    bool titleFound;
    std::string chapters;  // "ms name" lines
  } cases[] = {
      {"no title", {"FEATURE_1.EVO", "FEATURE_2.EVO"}, false, ""},
      {"both parts of the title", {"FEATURE_1.EVO", "FEATURE_2.EVO"}, true, "0 Start\n1000 One\n3000 Three\n"},
      {"the second part alone: its own, from its start", {"FEATURE_2.EVO"}, true, "1000 Three\n"},
      {"a source the title does not name: all of them", {"OTHER.EVO"}, true, "0 Start\n1000 One\n3000 Three\n"},
  };
  for (const auto& c : cases) {
    std::vector<PartResult> parts;
    for (const std::string& source : c.sources) parts.push_back(part(source, 90000, {}));
    PlanInput in = input(parts);
    in.title.found = c.titleFound;
    in.title.clips = {clip("FEATURE_1", 0, 2), clip("FEATURE_2", 2, 4)};
    in.title.chapters = {chapter(0, "Start"), chapter(1, "One"), chapter(3, "Three")};
    std::string text;
    for (const ChapterMark& mark : planMatroska(in).chapters)
      text += std::to_string(mark.time.ms()) + " " + mark.name + "\n";
    EXPECT_EQ(text, c.chapters) << c.what;
  }
}

TEST(MatroskaPlan, NoVideoWithTimeStampsIsAnError) {
  PartResult p = part("A.EVO", 90000, {{kAudio, 0x80, 90000}});
  p.timings[kVideo] = {};
  EXPECT_THROW(planMatroska(input({p})), Error);
}

}  // namespace
}  // namespace kx
