// The Matroska writer: a file of MPEG-2 video, AC-3 audio and PGS captions
// read back by mkvmerge, ffprobe and ffmpeg, the independent oracles; a
// file made without the tools (the same on every system); its errors.
#include "matroska/matroska_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "base/error.h"
#include "codecs/start_code.h"
#include "fixtures/media_tool_test.h"
#include "fixtures/scratch_dir.h"
#include "subtitles/pgs_writer.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using fixtures::Media;

struct Frame {
  Frame(MediaTime t, Bytes b, bool k = true) : time(t), bytes(std::move(b)), key(k) {}
  MediaTime time;
  Bytes bytes;
  bool key;
  std::optional<MediaTime> duration;
};

MatroskaTrack trackOf(TrackKind kind, const char* codecId, const char* name = "") {
  MatroskaTrack track;
  track.kind = kind;
  track.codecId = codecId;
  track.name = name;
  track.audio = {48000, 2, 0};
  return track;
}

constexpr MediaTime kPicture = MediaTime::fromMs(40);   // 25 pictures a second
constexpr MediaTime kAc3Frame = MediaTime::fromMs(32);  // 1536 samples at 48 kHz

// MPEG-2 pictures, each from the headers before it (sequence, group) to the
// next: key when an I picture. `sequenceHeader` gets the headers up to the
// first group or picture, the track's CodecPrivate. ffmpeg's stream has no
// B pictures, so the pictures are shown in the order they come.
std::vector<Frame> mpeg2Pictures(const Bytes& es, Bytes& sequenceHeader) {
  std::vector<std::size_t> starts;
  std::vector<bool> intra;
  StartCodeState finder;
  std::optional<std::size_t> headers;
  for (std::size_t at = 0; (at += finder.find(std::span(es).subspan(at))) < es.size();) {
    const std::size_t code = at - 4;
    if (finder.code() == 0xB3 || finder.code() == 0xB8) {
      if (finder.code() == 0xB8 && sequenceHeader.empty()) sequenceHeader.assign(es.begin(), es.begin() + code);
      headers = headers.value_or(code);
    } else if (finder.code() == 0x00) {
      starts.push_back(headers.value_or(code));
      intra.push_back(((es[at + 1] >> 3) & 7) == 1);
      headers.reset();
    }
  }
  std::vector<Frame> frames;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : es.size();
    frames.push_back(
        {kPicture * static_cast<std::int64_t>(k), Bytes(es.begin() + starts[k], es.begin() + end), intra[k]});
  }
  return frames;
}

// AC-3 frames of a CBR stream at 48 kHz: all of the size that the first
// header's frmsizecod gives (32 ms of the bit rate).
std::vector<Frame> ac3Frames(const Bytes& es) {
  constexpr std::size_t kKbps[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                   192, 224, 256, 320, 384, 448, 512, 576, 640};
  const std::size_t size = kKbps[(es.at(4) & 0x3F) >> 1] * 4;
  std::vector<Frame> frames;
  for (std::size_t at = 0; at + size <= es.size(); at += size)
    frames.push_back(
        {kAc3Frame * static_cast<std::int64_t>(frames.size()), Bytes(es.begin() + at, es.begin() + at + size)});
  return frames;
}

// A caption from 0.2 s to 0.6 s as PGS display sets, each a block of its
// segments without their "PG" headers (as Matroska stores PGS).
std::vector<Frame> pgsDisplaySets() {
  SubpictureBitmap caption;
  caption.x = 20, caption.y = 240, caption.width = 64, caption.height = 16;
  caption.pixels.resize(64 * 16);
  for (std::size_t k = 0; k < caption.pixels.size(); ++k) caption.pixels[k] = static_cast<std::uint8_t>(k / 7 % 4);
  caption.colours = 4;
  for (std::uint8_t k = 1; k < 4; ++k) caption.palette[k] = {static_cast<std::uint8_t>(60 * k), 128, 128, 255};
  PgsWriter writer(352, 288);
  Bytes sup;
  writer.show(caption, 18000, 54000, {}, sup);
  writer.finish(std::nullopt, sup);

  std::vector<Frame> sets;
  Bytes set;
  for (std::size_t at = 0; at + 13 <= sup.size();) {
    const std::size_t size = 13 + (sup[at + 11] << 8 | sup[at + 12]);
    set.insert(set.end(), sup.begin() + at + 10, sup.begin() + at + size);
    if (sup[at + 10] == kPgsEnd) {
      const std::int64_t pts = sup[at + 2] << 24 | sup[at + 3] << 16 | sup[at + 4] << 8 | sup[at + 5];
      sets.push_back({MediaTime::fromTicks(pts), std::exchange(set, {})});
    }
    at += size;
  }
  return sets;
}

struct TrackFrame {
  std::size_t track;
  const Frame* frame;
};

// The frames of all tracks by time, as a caller interleaves them.
std::vector<TrackFrame> interleaved(const std::vector<std::vector<Frame>>& tracks) {
  std::vector<TrackFrame> all;
  for (std::size_t t = 0; t < tracks.size(); ++t)
    for (const Frame& f : tracks[t]) all.push_back({t, &f});
  std::stable_sort(all.begin(), all.end(),
                   [](const TrackFrame& a, const TrackFrame& b) { return a.frame->time < b.frame->time; });
  return all;
}

void writeFile(const std::string& path, const std::vector<MatroskaTrack>& tracks,
               const std::vector<std::vector<Frame>>& frames, std::span<const ChapterAtom> chapters = {}) {
  MatroskaWriter mkv(path, "Writer Test", tracks);
  mkv.setChapters(chapters);
  for (const TrackFrame& tf : interleaved(frames))
    mkv.write(tf.track, tf.frame->time, tf.frame->bytes, tf.frame->key, tf.frame->duration);
  mkv.finish();
}

// How often `what` stands in mkvinfo's listing.
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

class MatroskaWriterOracles : public fixtures::MediaToolTest {
 protected:
  MatroskaWriterOracles() : MediaToolTest("kestrix_mkv_writer_", fixtures::Tools::FfmpegAndMkvmerge) {}
};

TEST_F(MatroskaWriterOracles, ToolsReadTracksFramesChaptersAndCues) {
  Bytes sequenceHeader;
  std::vector<std::vector<Frame>> frames{
      mpeg2Pictures(fixtures::readBytes(fixtures::mediaFile(Media::Mpeg2Video)), sequenceHeader),
      ac3Frames(fixtures::readBytes(fixtures::mediaFile(Media::Ac3))), pgsDisplaySets()};
  ASSERT_EQ(frames[0].size(), 25u);
  ASSERT_GT(frames[1].size(), 25u);
  ASSERT_EQ(frames[2].size(), 2u);
  // A duration of their own: a block group, and for a P picture a reference.
  frames[0][23].duration = MediaTime::fromMs(60);
  ASSERT_FALSE(frames[0][23].key);
  frames[2].front().duration = MediaTime::fromMs(400);

  std::vector<MatroskaTrack> tracks{trackOf(TrackKind::Video, kCodecMpeg2, "Feature"),
                                    trackOf(TrackKind::Audio, kCodecAc3, "Commentaire"),
                                    trackOf(TrackKind::Subtitle, kCodecPgs, "Untertitel")};
  tracks[0].codecPrivate = sequenceHeader;
  tracks[0].video = {352, 288, 0, 0};
  tracks[0].defaultDuration = kPicture;
  tracks[1].language = "fre", tracks[1].languageIetf = "fr-CA";
  tracks[1].flags.isDefault = false, tracks[1].flags.visuallyImpaired = true, tracks[1].flags.commentary = true;
  tracks[1].defaultDuration = kAc3Frame;
  tracks[2].language = "ger", tracks[2].languageIetf = "de";
  tracks[2].flags.forced = true, tracks[2].flags.hearingImpaired = true;
  const std::vector<ChapterAtom> chapters{
      {MediaTime(), "Start", "eng"}, {MediaTime::fromMs(400), "Middle", "eng"}, {MediaTime::fromMs(800), "End", "eng"}};
  const std::string mkv = out() + "/written.mkv";
  writeFile(mkv, tracks, frames, chapters);

  const std::string json = run({"mkvmerge", "-J", mkv}, "identify.json");
  for (const std::string expected :
       {R"("title": "Writer Test")", R"("muxing_application": "Kestrix )", R"("codec_id": "V_MPEG2")",
        R"("pixel_dimensions": "352x288")", R"("track_name": "Feature")", R"("codec_id": "A_AC3")",
        R"("language": "fre")", R"("language_ietf": "fr-CA")", R"("track_name": "Commentaire")",
        R"("flag_commentary": true)", R"("flag_visual_impaired": true)", R"("default_track": false)",
        R"("codec_id": "S_HDMV/PGS")", R"("language_ietf": "de")", R"("track_name": "Untertitel")",
        R"("forced_track": true)", R"("flag_hearing_impaired": true)", R"("num_entries": 3)"})
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;

  // Per track every frame: its size, its time within a millisecond, its key flag.
  std::istringstream packets(
      run({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time,size,flags", "-of", "csv=p=0", mkv},
          "packets.csv"));
  std::vector<std::vector<Frame>> read(3);
  for (std::string line; std::getline(packets, line);) {
    std::istringstream fields(line);
    std::string index, time, size, flags;
    std::getline(fields, index, ','), std::getline(fields, time, ','), std::getline(fields, size, ',');
    std::getline(fields, flags, ',');
    read.at(std::stoul(index))
        .push_back({MediaTime::fromNs(std::llround(std::stod(time) * 1e9)), Bytes(std::stoul(size)),
                    flags.find('K') != std::string::npos});
  }
  for (std::size_t t = 0; t < 3; ++t) {
    ASSERT_EQ(read[t].size(), frames[t].size()) << "track " << t;
    for (std::size_t k = 0; k < read[t].size(); ++k) {
      EXPECT_EQ(read[t][k].bytes.size(), frames[t][k].bytes.size()) << "track " << t << " frame " << k;
      EXPECT_LE(std::abs((read[t][k].time - frames[t][k].time).units()), MediaTime::fromMs(1).units())
          << "track " << t << " frame " << k;
      EXPECT_EQ(read[t][k].key, frames[t][k].key) << "track " << t << " frame " << k;
    }
  }

  // Every track decodes (the captions on the pictures); a seek lands through the cues, one per I picture.
  EXPECT_EQ(fixtures::runTool({"ffmpeg", "-v", "error", "-i", mkv, "-filter_complex", "[0:v][0:s]overlay", "-map",
                               "0:a", "-f", "null", "-"},
                              (dir_.path / "decode.txt").string()),
            0);
  EXPECT_EQ(fixtures::readText((dir_.path / "decode.txt").string()), "");
  EXPECT_EQ(fixtures::runTool({"ffmpeg", "-v", "error", "-ss", "0.5", "-i", mkv, "-map", "0:v", "-f", "null", "-"}), 0);
  const std::string info = run({"mkvinfo", "-a", mkv}, "info.txt");
  EXPECT_EQ(occurrences(info, "+ Cue point\n"),
            static_cast<std::size_t>(
                std::count_if(frames[0].begin(), frames[0].end(), [](const Frame& f) { return f.key; })));
  EXPECT_EQ(occurrences(info, "+ Cluster\n"), 1u);  // a second of video: one group of pictures ends within it
}

// A file of audio alone, made of frames of known bytes: no tool needed to
// make it, so every system checks that it writes the same file.
std::vector<std::vector<Frame>> toneFrames(std::int64_t count) {
  std::vector<Frame> frames;
  for (std::int64_t k = 0; k < count; ++k) frames.push_back({kAc3Frame * k, Bytes(100, static_cast<std::uint8_t>(k))});
  return {frames};
}

std::string writeAudioAlone(const fixtures::ScratchDir& dir) {
  const std::string mkv = dir.at("audio.mkv");
  MatroskaTrack track = trackOf(TrackKind::Audio, kCodecAc3);
  track.defaultDuration = kAc3Frame;
  writeFile(mkv, {track}, toneFrames(110));  // 3.52 s
  return mkv;
}

TEST(MatroskaWriter, WritesTheSameFileOnEverySystem) {
  const fixtures::ScratchDir dir("kestrix_mkv_audio_");
  const Bytes file = fixtures::readBytes(writeAudioAlone(dir));
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0x1A, 0x45, 0xDF, 0xA3}));  // EBML
  EXPECT_EQ(file.size(), 12112u);
}

TEST(MatroskaWriter, AudioAloneIsCutIntoClustersOfASecondEachWithACue) {
  if (!fixtures::haveMkvmerge()) GTEST_SKIP() << "MKVToolNix not installed";
  const fixtures::ScratchDir dir("kestrix_mkv_audio_");
  const std::string mkv = writeAudioAlone(dir);
  const std::string info = (dir.path / "info.txt").string();
  ASSERT_EQ(fixtures::runTool({"mkvinfo", "-a", mkv}, info), 0);
  const std::string text = fixtures::readText(info);
  EXPECT_EQ(occurrences(text, "+ Cluster\n"), 4u) << text;
  EXPECT_EQ(occurrences(text, "+ Cue point\n"), 4u) << text;
  EXPECT_NE(text.find("Duration: 00:00:03.520000000"), std::string::npos) << text;
}

TEST(MatroskaWriter, AFileThatCanNotBeMadeIsNamed) {
  const fixtures::ScratchDir dir("kestrix_mkv_errors_");
  const MatroskaTrack track = trackOf(TrackKind::Audio, kCodecAc3);
  const std::string missing = dir.at("no such folder/file.mkv");
  try {
    MatroskaWriter mkv(missing, "", std::span(&track, 1));
    FAIL() << "created in a missing folder";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
}

TEST(MatroskaWriter, AFullDiskEndsInDiskFullError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  try {
    writeFile("/dev/full", {trackOf(TrackKind::Audio, kCodecAc3)}, toneFrames(10));
    FAIL() << "wrote to a full disk";
  } catch (const DiskFullError& e) {
    EXPECT_NE(std::string(e.what()).find("\"/dev/full\""), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kx
