#include "codecs/video_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "codecs/h264_headers.h"
#include "fixtures/bit_writer.h"
#include "fixtures/bytes.h"
#include "fixtures/ffmpeg_media.h"
#include "fixtures/ffprobe_packets.h"

namespace kx {
namespace {

using fixtures::Bytes;
using fixtures::Media;

// A frame as the splitter gave it, kept.
struct Given {
  Bytes bytes;
  std::optional<std::uint64_t> pts;
  std::optional<MediaTime> duration;
  bool key = false;
};

// A packet of the stream: where its payload begins, and its stamp.
struct Packet {
  std::size_t at = 0;
  std::optional<std::uint64_t> pts;
};

struct Split {
  std::vector<Given> frames;
  std::size_t beforeFinish = 0;  // how many were given before finish()
};

// Feeds `stream` packet by packet, each in runs of at most `piece` bytes,
// a packet's stamp with its first run. The frames are lent until the next
// run: each is checked to be whole still when its feed has returned.
Split split(VideoType type, const Bytes& stream, std::size_t piece, const std::vector<Packet>& packets = {{}}) {
  Split result;
  const auto splitter = makeVideoSplitter(type);
  std::vector<std::span<const std::uint8_t>> lent;
  const FrameSink keep = [&](const Frame& f) {
    result.frames.push_back({Bytes(f.bytes.begin(), f.bytes.end()), f.pts, f.duration, f.key});
    lent.push_back(f.bytes);
  };
  const auto stillLent = [&] {
    for (std::size_t k = 0; k < lent.size(); ++k)
      EXPECT_TRUE(std::ranges::equal(lent[k], result.frames[result.frames.size() - lent.size() + k].bytes));
    lent.clear();
  };
  for (std::size_t p = 0; p < packets.size(); ++p) {
    const std::size_t end = p + 1 < packets.size() ? packets[p + 1].at : stream.size();
    std::optional<std::uint64_t> pts = packets[p].pts;
    for (std::size_t at = packets[p].at; at < end; at += piece) {
      splitter->feed(std::span(stream).subspan(at, std::min(piece, end - at)), pts, keep);
      stillLent();
      pts.reset();
    }
  }
  result.beforeFinish = result.frames.size();
  splitter->finish(keep);
  stillLent();
  return result;
}

// ffprobe's packets of the raw stream, read as `format`.
std::vector<fixtures::ProbedPacket> probePackets(const Bytes& stream, const std::string& name,
                                                 const std::string& format) {
  const std::string path = fixtures::mediaDir() + name;
  fixtures::writeBytes(path, stream);
  return fixtures::ffprobePackets(path, {"-f", format});
}

// Each start code's offset and code byte, found byte by byte.
std::vector<std::pair<std::size_t, std::uint8_t>> units(const Bytes& stream) {
  std::vector<std::pair<std::size_t, std::uint8_t>> found;
  for (std::size_t i = 3; i < stream.size(); ++i)
    if (stream[i - 3] == 0 && stream[i - 2] == 0 && stream[i - 1] == 1) found.emplace_back(i - 3, stream[i]);
  return found;
}

// The stream without its H.264 access unit delimiters (and the zero byte
// that leads each).
Bytes withoutDelimiters(const Bytes& stream) {
  Bytes kept;
  std::size_t from = 0;
  const auto found = units(stream);
  for (std::size_t k = 0; k < found.size(); ++k) {
    if ((found[k].second & 0x1F) != 9) continue;
    const std::size_t begin =
        found[k].first > 0 && stream[found[k].first - 1] == 0 ? found[k].first - 1 : found[k].first;
    std::size_t end = k + 1 < found.size() ? found[k + 1].first : stream.size();
    if (end > 0 && stream[end - 1] == 0) --end;
    kept.insert(kept.end(), stream.begin() + static_cast<std::ptrdiff_t>(from),
                stream.begin() + static_cast<std::ptrdiff_t>(begin));
    from = end;
  }
  kept.insert(kept.end(), stream.begin() + static_cast<std::ptrdiff_t>(from), stream.end());
  return kept;
}

// MPEG-2 pictures shown longer than a frame, the sizes kept: in every four
// pictures the second repeats its first field (top first) and the fourth
// too (bottom first). In a progressive sequence that shows the second
// three frames and the fourth two; else it shows each for three fields.
Bytes softPulldown(Bytes stream, bool progressiveSequence) {
  int picture = 0;
  for (const auto& [at, code] : units(stream)) {
    if (code != 0xB5) continue;
    std::uint8_t* body = stream.data() + at + 4;
    if (body[0] >> 4 == 1) body[1] = static_cast<std::uint8_t>(progressiveSequence ? body[1] | 0x08 : body[1] & ~0x08);
    if (body[0] >> 4 != 8) continue;
    const int phase = picture++ % 4;
    body[3] = static_cast<std::uint8_t>((body[3] & ~0x82) | (phase == 1 ? 0x82 : phase == 3 ? 0x02 : 0));
    body[4] |= 0x80;  // progressive_frame, which a repeated field needs
  }
  return stream;
}

Bytes media(Media m) { return fixtures::readBytes(fixtures::mediaFile(m)); }

void expectSameFrames(const std::vector<Given>& frames, const std::vector<fixtures::ProbedPacket>& probed,
                      const std::string& what) {
  ASSERT_EQ(frames.size(), probed.size()) << what;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(frames[k].bytes.size(), probed[k].size) << what << ", frame " << k;
    EXPECT_EQ(frames[k].key, probed[k].key) << what << ", frame " << k;
    if (probed[k].seconds == 0) continue;  // ffprobe gives no duration
    ASSERT_TRUE(frames[k].duration) << what << ", frame " << k;
    EXPECT_NEAR(frames[k].duration->seconds(), probed[k].seconds, 1e-6) << what << ", frame " << k;
  }
}

struct Encoded {
  const char* name;
  VideoType type;
  const char* format;  // ffprobe's name of the raw stream
  std::function<Bytes()> make;
};

const std::vector<Encoded>& encodedStreams() {
  static const std::vector<Encoded> streams = {
      {"MPEG-2", VideoType::Mpeg2, "mpegvideo", [] { return media(Media::Mpeg2Video); }},
      {"MPEG-2 progressive, frames repeated", VideoType::Mpeg2, "mpegvideo",
       [] { return softPulldown(media(Media::Mpeg2Video), true); }},
      {"MPEG-2 interlaced, first fields repeated", VideoType::Mpeg2, "mpegvideo",
       [] { return softPulldown(media(Media::Mpeg2Video), false); }},
      {"H.264 with delimiters", VideoType::H264, "h264", [] { return media(Media::H264Video); }},
      {"H.264, an IDR picture every 10", VideoType::H264, "h264", [] { return media(Media::H264Gops); }},
      {"H.264 at 30000/1001", VideoType::H264, "h264", [] { return media(Media::H264Ntsc); }},
      {"H.264 without delimiters", VideoType::H264, "h264", [] { return withoutDelimiters(media(Media::H264Gops)); }},
      {"H.264 in open groups", VideoType::H264, "h264", [] { return media(Media::H264OpenGops); }},
      {"H.264 in open groups, without delimiters", VideoType::H264, "h264",
       [] { return withoutDelimiters(media(Media::H264OpenGops)); }},
      {"H.264 from a program stream, without delimiters", VideoType::H264, "h264",
       [] { return withoutDelimiters(fixtures::ffmpegCopyStream(fixtures::mediaFile(Media::DvdH264Dts), 0, "h264")); }},
  };
  return streams;
}

TEST(VideoSplitter, GivesFfprobesPacketsWholeAndInPieces) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  int file = 0;
  for (const Encoded& c : encodedStreams()) {
    const Bytes stream = c.make();
    const auto probed = probePackets(stream, "split" + std::to_string(file++), c.format);
    ASSERT_GT(probed.size(), 5u) << c.name;
    for (const std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{5}}) {
      const std::string what = std::string(c.name) + ", pieces of " + std::to_string(piece);
      const Split result = split(c.type, stream, piece);
      expectSameFrames(result.frames, probed, what);
      // The last access unit ends only with the stream.
      EXPECT_EQ(result.beforeFinish + 1, result.frames.size()) << what;
      Bytes joined;
      for (const Given& f : result.frames) joined.insert(joined.end(), f.bytes.begin(), f.bytes.end());
      EXPECT_TRUE(joined == stream) << what;
    }
  }
}

// A packet's stamp goes to the first frame that begins in it, and to no
// other: packets that open at a frame's first byte, just before it and
// inside its start code, some without a stamp. (A stamped packet holds the
// first byte of a frame, as a program stream's packets do.)
TEST(VideoSplitter, GivesAPacketsStampToTheFirstFrameThatBeginsInIt) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  constexpr int kOffsets[] = {-1, 0, 1, 3};
  for (const Encoded& c : encodedStreams()) {
    const Bytes stream = c.make();
    std::vector<std::size_t> starts;
    std::size_t offset = 0;
    for (const Given& f : split(c.type, stream, stream.size()).frames)
      starts.push_back(std::exchange(offset, offset + f.bytes.size()));
    std::vector<Packet> packets = {{0, 1000}};
    for (std::size_t k = 1; k < starts.size(); ++k) {
      packets.push_back({static_cast<std::size_t>(static_cast<std::ptrdiff_t>(starts[k]) + kOffsets[k % 4]), 1000 + k});
      if (k % 3 == 0) packets.back().pts.reset();
      if (k % 5 == 0 && k + 1 < starts.size() && starts[k] + 30 < starts[k + 1])
        packets.push_back({starts[k] + 20, {}});
    }
    std::vector<std::optional<std::uint64_t>> expected(starts.size());
    for (std::size_t p = 0; p < packets.size(); ++p) {
      const std::size_t end = p + 1 < packets.size() ? packets[p + 1].at : stream.size();
      const auto first = std::lower_bound(starts.begin(), starts.end(), packets[p].at);
      if (first == starts.end() || *first >= end)
        packets[p].pts.reset();
      else if (packets[p].pts)
        expected[static_cast<std::size_t>(first - starts.begin())] = packets[p].pts;
    }
    for (const std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{5}}) {
      const auto frames = split(c.type, stream, piece, packets).frames;
      ASSERT_EQ(frames.size(), starts.size()) << c.name;
      for (std::size_t k = 0; k < frames.size(); ++k)
        EXPECT_EQ(frames[k].pts, expected[k]) << c.name << ", pieces of " << piece << ", frame " << k;
    }
  }
}

bool operator==(const Given& a, const Given& b) {
  return a.bytes == b.bytes && a.pts == b.pts && a.duration == b.duration && a.key == b.key;
}

// Damaged and unlikely streams: start codes of every kind among noise,
// runs of zeros, headers cut short. Whatever they hold, the frames do not
// depend on where the runs are cut, and they are the stream's own bytes in
// order.
TEST(VideoSplitter, GivesTheSameFramesWhereverTheRunsAreCut) {
  const std::vector<std::uint8_t> codes[] = {
      {0xB3, 0xB5, 0xB8, 0x00, 0x01, 0x02, 0xAF, 0xB2, 0xB7},  // MPEG-2
      {0x09, 0x67, 0x68, 0x06, 0x65, 0x41, 0x01, 0x0A, 0x0C},  // H.264
      {0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x1D, 0x1E, 0x1F},  // VC-1
  };
  const VideoType types[] = {VideoType::Mpeg2, VideoType::H264, VideoType::Vc1};
  for (std::size_t t = 0; t < std::size(types); ++t) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      std::mt19937 random(seed);
      Bytes stream;
      std::vector<Packet> packets = {{}};
      while (stream.size() < 20000) {
        if (random() % 8 == 0)
          packets.push_back({stream.size(), random() % 2 ? std::optional<std::uint64_t>(random()) : std::nullopt});
        if (random() % 3 == 0) stream.insert(stream.end(), random() % 3, 0);
        stream.insert(stream.end(), {0, 0, 1, codes[t][random() % codes[t].size()]});
        for (auto n = random() % 40; n > 0; --n)
          stream.push_back(static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random()));
      }
      const std::string what = "type " + std::to_string(t) + ", seed " + std::to_string(seed);
      const auto whole = split(types[t], stream, stream.size(), packets).frames;
      ASSERT_GT(whole.size(), 10u) << what;
      for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}})
        EXPECT_TRUE(split(types[t], stream, piece, packets).frames == whole) << what << ", pieces of " << piece;
      auto after = stream.begin();
      for (const Given& f : whole) {
        after = std::search(after, stream.end(), f.bytes.begin(), f.bytes.end());
        ASSERT_TRUE(after != stream.end()) << what;
        after += static_cast<std::ptrdiff_t>(f.bytes.size());
      }
    }
  }
}

// A stream built of frames, and what the splitter is to give of it.
struct Built {
  const char* name;
  Bytes lead;                 // bytes before the first frame: not given
  std::vector<Bytes> frames;  // each given whole
  std::vector<bool> keys;
  std::vector<MediaTime> durations;
  Bytes tail;  // bytes after the last frame that hold no picture: not given
};

void expectBuilt(VideoType type, const Built& c) {
  Bytes stream = c.lead;
  for (const Bytes& f : c.frames) stream.insert(stream.end(), f.begin(), f.end());
  stream.insert(stream.end(), c.tail.begin(), c.tail.end());
  for (const std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{5}}) {
    const auto frames = split(type, stream, piece).frames;
    ASSERT_EQ(frames.size(), c.frames.size()) << c.name << ", pieces of " << piece;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      EXPECT_TRUE(frames[k].bytes == c.frames[k]) << c.name << ", pieces of " << piece << ", frame " << k;
      EXPECT_EQ(frames[k].key, c.keys[k]) << c.name << ", frame " << k;
      EXPECT_EQ(frames[k].duration, std::optional(c.durations[k])) << c.name << ", frame " << k;
    }
  }
}

Bytes unit(std::uint8_t code, std::initializer_list<std::uint8_t> body) {
  return fixtures::joined({Bytes{0, 0, 1, code}, Bytes(body)});
}

namespace mpeg2_units {
// 352x240, frame_rate_code `rate`, with its sequence extension.
Bytes sequence(std::uint8_t rate, bool progressive) {
  return fixtures::joined(
      {unit(0xB3, {0x16, 0x00, 0xF0, static_cast<std::uint8_t>(0x20 | rate), 0xFF, 0xFF, 0xE0, 0x18}),
       unit(0xB5, {0x14, static_cast<std::uint8_t>(progressive ? 0x8A : 0x82), 0x00, 0x01, 0x00, 0x00})});
}
const Bytes kGroup = unit(0xB8, {0x00, 0x08, 0x00, 0x00});
const Bytes kSlices = fixtures::joined({unit(0x01, {0x12, 0x34, 0x56}), unit(0x02, {0x12, 0x00, 0x00, 0x34})});
const Bytes kEnd = unit(0xB7, {});
// A picture ('I', 'P', 'B') with its coding extension and slices:
// `structure` 1 a top field, 2 a bottom field, 3 a frame; `flags` the
// byte with top_field_first (80) and repeat_first_field (02).
Bytes picture(char type, std::uint8_t structure, std::uint8_t flags = 0x00) {
  const auto coding = static_cast<std::uint8_t>((type == 'I' ? 1 : type == 'P' ? 2 : 3) << 3);
  return fixtures::joined({unit(0x00, {0x00, coding, 0xFF, 0xF8}),
                           unit(0xB5, {0x8F, 0xFF, static_cast<std::uint8_t>(0xF0 | structure), flags, 0x80}),
                           kSlices});
}
}  // namespace mpeg2_units

// `count` fields at 30000/1001 or 24000/1001 frames per second.
MediaTime ntscFields(int count) { return MediaTime::fromPeriods(count, 1001, 60000); }
MediaTime filmFields(int count) { return MediaTime::fromPeriods(count, 1001, 48000); }

TEST(Mpeg2Splitter, PairsFieldsKeepsTheSequenceEndAndGivesOnlyWholePictures) {
  using namespace mpeg2_units;
  using fixtures::joined;
  const Built cases[] = {
      {"a field pair, then frames, one with a repeated first field",
       {},
       {joined({sequence(4, false), kGroup, picture('I', 1), picture('P', 2)}), picture('B', 3), picture('B', 3, 0x82),
        joined({kGroup, picture('P', 2), picture('P', 1)})},
       {true, false, false, false},
       {ntscFields(2), ntscFields(2), ntscFields(3), ntscFields(2)},
       {}},
      {"a pair opened by a P field is no key frame; a sequence header ends a lone field",
       {},
       {joined({sequence(4, false), picture('P', 1), picture('I', 2)}), joined({sequence(4, false), picture('I', 1)}),
        joined({sequence(4, false), picture('I', 3)})},
       {false, true, true},
       {ntscFields(2), ntscFields(1), ntscFields(2)},
       {}},
      {"a progressive sequence repeats frames; its end stays with the frame before; bytes before the first header "
       "and a header with no picture after it are not given",
       {0x12, 0x34, 0x00, 0x00, 0x01, 0x01, 0x56},
       {joined({sequence(1, true), kGroup, picture('I', 3)}), joined({picture('P', 3), kEnd}),
        joined({sequence(1, true), picture('I', 3, 0x82)}), picture('B', 3, 0x02)},
       {true, false, true, false},
       {filmFields(2), filmFields(2), filmFields(6), filmFields(4)},
       joined({sequence(1, true), kGroup})},
  };
  for (const Built& c : cases) expectBuilt(VideoType::Mpeg2, c);
}

namespace vc1_units {
// An advanced-profile sequence header: 1920x1080 progressive at
// 24000/1001 (FRAMERATENR 1, FRAMERATEDR 2). PROFILE(2) LEVEL(3)
// COLORDIFF_FORMAT(2) FRMRTQ_POSTPROC(3) BITRTQ_POSTPROC(5) POSTPROCFLAG
// MAX_CODED_WIDTH(12) MAX_CODED_HEIGHT(12) PULLDOWN INTERLACE TFCNTRFLAG
// FINTERPFLAG RESERVED(1) PSF DISPLAY_EXT DISP_HORIZ_SIZE(14) DISP_VERT_SIZE(14)
// ASPECT_RATIO_FLAG FRAMERATE_FLAG FRAMERATEIND FRAMERATENR(8)
// FRAMERATEDR(4) COLOR_FORMAT_FLAG HRD_PARAM_FLAG, then one bits.
Bytes sequence() {
  fixtures::BitWriter w;
  for (const unsigned byte : {0x00u, 0x00u, 0x01u, 0x0Fu}) w.put(byte, 8);
  w.put(3, 2), w.put(3, 3), w.put(1, 2), w.put(7, 3), w.put(31, 5), w.put(0, 1);
  w.put(959, 12), w.put(539, 12);
  w.put(0, 4), w.put(1, 1), w.put(0, 1), w.put(1, 1);
  w.put(1919, 14), w.put(1079, 14), w.put(0, 1);
  w.put(1, 1), w.put(0, 1), w.put(1, 8), w.put(2, 4);
  w.put(0, 2);
  w.alignToByte();
  w.put(0xFF, 8);
  return w.take();
}
const Bytes kEntry = fixtures::joined({unit(0x0E, {0x48, 0x00, 0x00, 0x80}), unit(0x1E, {0x55, 0x66})});
const Bytes kEnd = unit(0x0A, {});
// A frame ('I', 'P', 'B') of a few bytes, with a field or slices after it.
Bytes frame(char type, std::initializer_list<std::uint8_t> after = {}) {
  const std::uint8_t ptype = type == 'I' ? 0xC0 : type == 'P' ? 0x00 : 0x80;
  Bytes bytes = unit(0x0D, {static_cast<std::uint8_t>(ptype | 0x05), 0x44, 0x00, 0x00, 0x03, 0x00, 0x12});
  for (const std::uint8_t code : after)
    bytes = fixtures::joined({bytes, unit(code, {0x21, 0x00, 0x00, 0x03, 0x01, 0x43})});
  return bytes;
}
}  // namespace vc1_units

TEST(Vc1Splitter, GivesTheFramesPutInKeyWhereAnEntryPointLeads) {
  const MediaTime film = MediaTime::fromPeriods(1, 1001, 24000);
  using namespace vc1_units;
  using fixtures::joined;
  const Built built = {
      "frames with sequence headers, entry points, user data, fields, slices and an end of sequence",
      {0x44, 0x55, 0x00, 0x00, 0x01, 0x0B, 0x66},  // the end of a frame cut off
      {joined({sequence(), unit(0x1F, {0x77}), kEntry, frame('I')}), frame('P', {0x1D, 0x0C, 0x0B}),
       frame('B', {0x0B, 0x1B, 0x0B}), joined({kEntry, frame('I', {0x0C})}), joined({frame('P'), kEnd}),
       joined({sequence(), kEntry, frame('I')})},
      {true, false, false, true, false, true},
      std::vector<MediaTime>(6, film),
      joined({sequence(), kEntry}),
  };
  expectBuilt(VideoType::Vc1, built);

  // ffprobe reads the built header as what it stands for.
  if (!fixtures::haveFfmpeg()) return;
  const std::string path = fixtures::mediaDir() + "built.vc1", listing = path + ".stream";
  fixtures::writeBytes(path, joined({sequence(), unit(0x0E, {0x48, 0x00, 0x00, 0x80}), frame('I')}));
  ASSERT_EQ(fixtures::runTool({"ffprobe", "-v", "error", "-f", "vc1", "-show_entries",
                               "stream=codec_name,width,height,r_frame_rate", "-of", "csv=p=0", path},
                              listing),
            0);
  EXPECT_EQ(fixtures::readText(listing), "vc1,1920,1080,24000/1001\n");
}

namespace h264_units {
// A sequence parameter set from libx264: 720x576 interlaced at 25 frames
// per second, coded as field pairs (frame_mbs_only_flag 0).
const Bytes kFieldSet = {0x00, 0x00, 0x00, 0x01, 0x67, 0x64, 0x00, 0x1E, 0xAC, 0xD9, 0x40, 0xB4, 0x24, 0xD8,
                         0x08, 0x80, 0x00, 0x00, 0x03, 0x00, 0x80, 0x00, 0x00, 0x19, 0x0F, 0x8A, 0x14, 0xCB};
const Bytes kPictureSet = {0x00, 0x00, 0x00, 0x01, 0x68, 0xEB, 0xE3, 0xCB, 0x22, 0xC0};
const Bytes kEnd = unit(0x0A, {});

void putGolomb(fixtures::BitWriter& w, std::uint32_t value) {
  int bits = 0;
  while ((value + 1) >> bits > 1) ++bits;
  w.put(0, bits), w.put(value + 1, bits + 1);
}

// A slice's NAL unit: `type` 'I' an IDR slice, 'P' a reference slice, 'B'
// a slice of no reference; `field` 't' or 'b', or 'f' for a frame.
struct Slice {
  char type;
  char field;
  std::uint32_t frameNum, pocLsb;
  std::uint32_t firstMb = 0, idrPicId = 0;
};

Bytes slice(const Slice& s, const h264::SequenceParameterSet& sps) {
  fixtures::BitWriter w;
  w.put(s.type == 'I' ? 0x65 : s.type == 'P' ? 0x41 : 0x01, 8);
  putGolomb(w, s.firstMb), putGolomb(w, s.type == 'I' ? 7 : s.type == 'P' ? 5 : 6), putGolomb(w, 0);
  w.put(s.frameNum, static_cast<int>(sps.log2MaxFrameNum));
  w.put(s.field != 'f', 1);
  if (s.field != 'f') w.put(s.field == 'b', 1);
  if (s.type == 'I') putGolomb(w, s.idrPicId);
  w.put(s.pocLsb, static_cast<int>(sps.log2MaxPicOrderCntLsb));
  w.put(0xFFFF, 16);  // the rest of the slice
  Bytes nal = w.take();
  for (std::size_t k = 2; k < nal.size(); ++k)
    if (nal[k - 2] == 0 && nal[k - 1] == 0 && nal[k] <= 3) nal.insert(nal.begin() + static_cast<std::ptrdiff_t>(k), 3);
  return fixtures::joined({Bytes{0, 0, 0, 1}, nal});
}
}  // namespace h264_units

// Without delimiters, a slice opens an access unit where its picture is
// another: each field of a pair, a bottom field after a top one, pictures
// told apart by their order count alone, by the IDR picture's id alone.
TEST(H264Splitter, OpensAnAccessUnitAtTheFirstSliceOfEachPicture) {
  using namespace h264_units;
  using fixtures::joined;
  const auto sps = h264::parseSequenceParameterSet(std::span(kFieldSet).subspan(4));
  ASSERT_TRUE(sps && sps->timing);
  const MediaTime field = MediaTime::fromPeriods(1, sps->timing->numUnitsInTick, sps->timing->timeScale);
  const auto slices = [&](std::initializer_list<Slice> list) {
    Bytes bytes;
    for (const Slice& s : list) bytes = joined({bytes, slice(s, *sps)});
    return bytes;
  };
  const Built built = {
      "fields and frames, without delimiters",
      slices({{'P', 't', 3, 6}}),  // before the first parameter set: not given
      {
          joined({kFieldSet, kPictureSet, slices({{'I', 't', 0, 0}, {'I', 't', 0, 0, 40}})}),
          slices({{'P', 'b', 0, 1}, {'P', 'b', 0, 1, 40}}),
          slices({{'P', 't', 1, 4}}),
          slices({{'P', 'b', 1, 5}}),
          slices({{'B', 't', 2, 2}}),
          slices({{'B', 'b', 2, 3}}),
          slices({{'B', 'f', 2, 6}, {'B', 'f', 2, 6, 40}}),
          joined({slices({{'B', 'f', 2, 8}}), kEnd}),
          joined({kPictureSet, slices({{'I', 'f', 0, 0, 0, 1}})}),
          slices({{'I', 'f', 0, 0, 0, 2}, {'I', 'f', 0, 0, 40, 2}}),
      },
      {true, false, false, false, false, false, false, false, true, true},
      {field, field, field, field, field, field, field * 2, field * 2, field * 2, field * 2},
      {},
  };
  expectBuilt(VideoType::H264, built);
}

}  // namespace
}  // namespace kx
