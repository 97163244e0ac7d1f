#include "codecs/audio_splitters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fixtures/audio_frames.h"
#include "fixtures/ffmpeg_media.h"
#include "fixtures/ffprobe_packets.h"

namespace kx {
namespace {

using fixtures::Bytes;
using fixtures::Media;

// A frame as the sink saw it, its bytes copied: they are lent.
struct Taken {
  Bytes bytes;
  std::optional<std::uint64_t> pts;
  std::optional<MediaTime> duration;
  bool key = false;
};

// One packet of a stream: its payload and its stamp.
struct Packet {
  Bytes payload;
  std::optional<std::uint64_t> pts;
};

// The packets fed in runs of `piece` bytes at most (0: each whole), the
// stamp with each packet's first run.
std::vector<Taken> split(AudioType type, const std::vector<Packet>& packets, std::size_t piece = 0,
                         const LpcmFormat& lpcm = {}) {
  std::vector<Taken> frames;
  const FrameSink sink = [&](const Frame& f) { frames.push_back({{f.bytes.begin(), f.bytes.end()}, f.pts, f.duration, f.key}); };
  const auto splitter = makeAudioSplitter(type, lpcm);
  for (const Packet& packet : packets) {
    const std::size_t step = piece == 0 ? std::max<std::size_t>(packet.payload.size(), 1) : piece;
    for (std::size_t at = 0; at < packet.payload.size(); at += step) {
      const std::span run = std::span(packet.payload).subspan(at, std::min(step, packet.payload.size() - at));
      splitter->feed(run, at == 0 ? packet.pts : std::nullopt, sink);
    }
  }
  splitter->finish(sink);
  return frames;
}

std::vector<Taken> split(AudioType type, const Bytes& stream, std::size_t piece = 0, const LpcmFormat& lpcm = {}) {
  return split(type, std::vector<Packet>{{stream, std::nullopt}}, piece, lpcm);
}

std::vector<std::size_t> sizesOf(const std::vector<Taken>& frames) {
  std::vector<std::size_t> sizes;
  for (const Taken& f : frames) sizes.push_back(f.bytes.size());
  return sizes;
}

std::vector<fixtures::ProbedPacket> probed(const std::vector<Taken>& frames) {
  std::vector<fixtures::ProbedPacket> packets;
  for (const Taken& f : frames) packets.push_back({f.bytes.size(), f.key, f.duration ? f.duration->seconds() : -1});
  return packets;
}

// ffprobe shows durations to the microsecond.
void expectSamePackets(const std::vector<fixtures::ProbedPacket>& ours, const std::vector<fixtures::ProbedPacket>& theirs,
                       const std::string& what) {
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].size, theirs[i].size) << what << ", packet " << i;
    EXPECT_EQ(ours[i].key, theirs[i].key) << what << ", packet " << i;
    EXPECT_NEAR(ours[i].seconds, theirs[i].seconds, 0.5e-6) << what << ", packet " << i;
  }
}

Bytes joinedFrames(const std::vector<Taken>& frames) {
  Bytes all;
  for (const Taken& f : frames) all.insert(all.end(), f.bytes.begin(), f.bytes.end());
  return all;
}

constexpr std::size_t kPieces[] = {0, 1, 5};

struct EncodedCase {
  const char* name;
  Media media;
  AudioType type;
};
constexpr EncodedCase kEncoded[] = {
    {"AC-3", Media::Ac3, AudioType::Ac3}, {"E-AC-3", Media::Eac3, AudioType::Eac3},
    {"DTS", Media::Dts, AudioType::Dts},  {"MLP", Media::Mlp, AudioType::Mlp},
    {"TrueHD", Media::TrueHd, AudioType::Mlp},
};

TEST(AudioSplitters, CutEncoderOutputAsFfprobeDoes) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  for (const auto& c : kEncoded) {
    const std::string& path = fixtures::mediaFile(c.media);
    const Bytes stream = fixtures::readBytes(path);
    const auto theirs = fixtures::ffprobePackets(path);
    ASSERT_FALSE(theirs.empty()) << c.name;
    for (const std::size_t piece : kPieces) {
      const auto frames = split(c.type, stream, piece);
      const std::string what = std::string(c.name) + " in pieces of " + std::to_string(piece);
      expectSamePackets(probed(frames), theirs, what);
      EXPECT_EQ(joinedFrames(frames), stream) << what;
    }
  }
}

}  // namespace
}  // namespace kx
