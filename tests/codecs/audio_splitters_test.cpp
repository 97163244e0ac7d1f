/*
 * Feeds audio streams to the splitters from makeAudioSplitter and compares the frames they give
 * with ffprobe's packets or with the frames a stream was joined from. The tests go through split,
 * which feeds the bytes, copies each frame out of the sink and calls finish at the end. Each
 * stream is fed whole, byte by byte and in runs of five, because the cuts must not depend on how
 * the input arrives. Tests that need encoder output are skipped without ffmpeg; the LPCM table
 * makes its own samples.
 */
#include "codecs/audio_splitters.h"

#include <gtest/gtest.h>

#include <algorithm>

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
  // Set on a frame at which decoding can start. A TrueHD stream has frames without it, which
  // matters after damage.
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
  const FrameSink sink = [&](const Frame& f) {
    frames.push_back({{f.bytes.begin(), f.bytes.end()}, f.pts, f.duration, f.key});
  };
  const auto splitter = makeAudioSplitter(type, lpcm);
  for (const Packet& packet : packets) {
    // An empty payload still gets a step of 1, though the loop then feeds nothing.
    const std::size_t step = piece == 0 ? std::max<std::size_t>(packet.payload.size(), 1) : piece;
    for (std::size_t at = 0; at < packet.payload.size(); at += step) {
      const std::span run = std::span(packet.payload).subspan(at, std::min(step, packet.payload.size() - at));
      // Later runs of a packet carry no stamp. Repeating it would offer the same stamp again to a
      // second frame that begins in the packet.
      splitter->feed(run, at == 0 ? packet.pts : std::nullopt, sink);
    }
  }
  // Has to follow the last feed: what the splitter still holds is given out or dropped here, and
  // the sink writes to frames until then.
  splitter->finish(sink);
  return frames;
}

// The whole stream as a single packet without a stamp, for tests that look at the cuts and not at
// the times.
std::vector<Taken> split(AudioType type, const Bytes& stream, std::size_t piece = 0, const LpcmFormat& lpcm = {}) {
  return split(type, std::vector<Packet>{{stream, std::nullopt}}, piece, lpcm);
}

std::vector<fixtures::ProbedPacket> probed(const std::vector<Taken>& frames) {
  std::vector<fixtures::ProbedPacket> packets;
  // A missing duration becomes -1, which matches no real one, so the comparison fails and nothing
  // is dereferenced.
  for (const Taken& f : frames) packets.push_back({f.bytes.size(), f.key, f.duration ? f.duration->seconds() : -1});
  return packets;
}

// ffprobe shows durations to the microsecond.
void expectSamePackets(const std::vector<fixtures::ProbedPacket>& ours,
                       const std::vector<fixtures::ProbedPacket>& theirs, const std::string& what) {
  // Guards the indexing below. It leaves just this function, so the calling test goes on with its
  // next check.
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].size, theirs[i].size) << what << ", packet " << i;
    EXPECT_EQ(ours[i].key, theirs[i].key) << what << ", packet " << i;
    // Half a microsecond is the most that rounding can add: 40 samples at 48 kHz last 833.33
    // microseconds and are shown as 833.
    EXPECT_NEAR(ours[i].seconds, theirs[i].seconds, 0.5e-6) << what << ", packet " << i;
  }
}

// Compared with the input, this shows that no byte was lost, repeated or moved, which sizes alone
// would not.
Bytes joinedFrames(const std::vector<Taken>& frames) {
  Bytes all;
  for (const Taken& f : frames) all.insert(all.end(), f.bytes.begin(), f.bytes.end());
  return all;
}

// 0 feeds a packet whole, 1 breaks each header at each of its bytes, and 5 lets the breaks fall at
// changing places in the frames.
constexpr std::size_t kPieces[] = {0, 1, 5};

std::string lpcmWhat(const LpcmFormat& f) {
  return std::to_string(f.bits) + " bits, " + std::to_string(f.rate) + " Hz, " + std::to_string(f.channels) +
         " channels";
}

struct EncodedCase {
  const char* name;
  Media media;
  AudioType type;
};
// MLP and TrueHD share one audio type, so a single kind of splitter has to handle both.
constexpr EncodedCase kEncoded[] = {
    {"AC-3", Media::Ac3, AudioType::Ac3},      {"E-AC-3", Media::Eac3, AudioType::Eac3},
    {"DTS", Media::Dts, AudioType::Dts},       {"MLP", Media::Mlp, AudioType::Mlp},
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

// The frames ffmpeg's encoder made, as ffprobe cuts them.
std::vector<Bytes> encodedFrames(Media media) {
  const std::string& path = fixtures::mediaFile(media);
  // The cuts come from ffprobe and not from the splitter under test. Sizes are enough because the
  // frames lie back to back in these files.
  std::vector<std::size_t> sizes;
  for (const auto& p : fixtures::ffprobePackets(path)) sizes.push_back(p.size);
  return fixtures::cutInto(fixtures::readBytes(path), sizes);
}

Bytes joined(const std::vector<Bytes>& pieces) {
  Bytes all;
  for (const Bytes& p : pieces) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(AudioSplitters, JoinExtensionSubstreamsToTheFrameTheyBelongTo) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  // Each frame as it is put in, from its units.
  std::vector<Bytes> eac3WithDependent, dtsWithExtension, extensionsOnly;
  for (const Bytes& frame : encodedFrames(Media::Eac3))
    eac3WithDependent.push_back(joined({frame, fixtures::eac3Dependent(frame)}));
  // The size is worked out before the frame is added: extensions run 300, 340 and so on to 540
  // bytes, then start over, so no constant length would pass.
  for (const Bytes& core : encodedFrames(Media::Dts))
    dtsWithExtension.push_back(joined({core, fixtures::dtsExtension(300 + dtsWithExtension.size() % 7 * 40)}));
  // Forty extensions of 400 to 439 bytes. With no core before them, each has to come out as a
  // frame of its own.
  for (std::size_t i = 0; i < 40; ++i) extensionsOnly.push_back(fixtures::dtsExtension(400 + i));
  // ffprobe reads the first two as ffmpeg's parsers join them too.
  const struct {
    const char* name;
    AudioType type;
    // A reference to one of the three lists above, which have to outlive the table.
    const std::vector<Bytes>& frames;
    // The length of one frame alone: a dependent substream or an extension covers the same time as
    // the unit it follows and adds none.
    MediaTime duration;
    const char* probedAs;  // the file ffprobe reads, or nullptr
  } cases[] = {
      {"E-AC-3 with a dependent substream", AudioType::Eac3, eac3WithDependent, MediaTime::fromPeriods(1536, 1, 48000),
       "dependent.eac3"},
      {"DTS core with a DTS-HD extension", AudioType::Dts, dtsWithExtension, MediaTime::fromPeriods(512, 1, 48000),
       "extended.dts"},
      {"DTS-HD extensions without a core", AudioType::Dts, extensionsOnly, MediaTime::fromPeriods(512, 1, 48000),
       nullptr},
  };
  for (const auto& c : cases) {
    const Bytes stream = joined(c.frames);
    // Stays empty for the case without a file name, which is checked just against the frames it
    // was built from.
    std::vector<fixtures::ProbedPacket> theirs;
    if (c.probedAs) {
      const std::string path = fixtures::mediaDir() + c.probedAs;
      fixtures::writeBytes(path, stream);
      theirs = fixtures::ffprobePackets(path);
    }
    for (const std::size_t piece : kPieces) {
      const auto frames = split(c.type, stream, piece);
      const std::string what = std::string(c.name) + " in pieces of " + std::to_string(piece);
      if (c.probedAs) expectSamePackets(probed(frames), theirs, what);
      // Each joined pair has to count as one frame; a splitter that gave the extension separately
      // would return twice as many.
      ASSERT_EQ(frames.size(), c.frames.size()) << what;
      for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].bytes, c.frames[i]) << what << ", frame " << i;
        EXPECT_EQ(frames[i].duration, c.duration) << what << ", frame " << i;
        EXPECT_TRUE(frames[i].key) << what << ", frame " << i;
      }
    }
  }
}

// Packets of 700 bytes, smaller than some frames and larger than others.
// As a muxer does, a packet is stamped only when a frame begins in it, every
// third of those left without; a packet in which none begins is stamped
// only before a stamped one, which its stamp must not reach past.
TEST(AudioSplitters, StampTheFirstFrameThatBeginsInEachPacket) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  constexpr std::size_t kPacketBytes = 700;
  for (const auto& c : kEncoded) {
    const std::vector<Bytes> frames = encodedFrames(c.media);
    const Bytes stream = joined(frames);
    const std::size_t packetCount = (stream.size() + kPacketBytes - 1) / kPacketBytes;
    // The frame that begins first in each packet, if any.
    std::vector<std::optional<std::size_t>> firstFrame(packetCount);
    // at is the offset of frame i, and the first frame to reach a packet keeps it. With frames of
    // 1792 bytes at 0, 1792 and 3584, packets 0, 2 and 5 have a first frame and 1, 3 and 4 have
    // none.
    for (std::size_t i = 0, at = 0; i < frames.size(); at += frames[i++].size())
      if (!firstFrame[at / kPacketBytes]) firstFrame[at / kPacketBytes] = i;
    std::vector<bool> stamped(packetCount);
    // begun counts just the packets in which a frame begins: the first two of each three are
    // stamped, the third is not.
    for (std::size_t k = 0, begun = 0; k < packetCount; ++k)
      if (firstFrame[k]) stamped[k] = begun++ % 3 != 2;
    // Going upwards matters. If packets 8 and 9 begin no frame and 10 is stamped, 8 reads 9 while
    // that is still false, so 9 alone gets a stamp.
    for (std::size_t k = 0; k + 1 < packetCount; ++k)
      if (!firstFrame[k]) stamped[k] = stamped[k + 1];

    std::vector<Packet> packets;
    std::vector<std::optional<std::uint64_t>> expected(frames.size());
    for (std::size_t k = 0; k < packetCount; ++k) {
      const auto begin = stream.begin() + static_cast<std::ptrdiff_t>(k * kPacketBytes);
      const auto end = stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), (k + 1) * kPacketBytes));
      // Each packet has its own value, so a stamp that lands on the wrong frame shows.
      const std::uint64_t pts = 90000 + 300 * k;
      packets.push_back({{begin, end}, stamped[k] ? std::optional(pts) : std::nullopt});
      // The stamp of a packet in which no frame begins is expected nowhere. The next frame has to
      // carry its own packet's stamp, 300 higher.
      if (stamped[k] && firstFrame[k]) expected[*firstFrame[k]] = pts;
    }
    for (const std::size_t piece : kPieces) {
      const auto taken = split(c.type, packets, piece);
      const std::string what = std::string(c.name) + " in pieces of " + std::to_string(piece);
      ASSERT_EQ(taken.size(), frames.size()) << what;
      for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].pts, expected[i]) << what << ", frame " << i;
    }
  }
}

// Bytes that are no frame: near-misses of every codec's sync among noise,
// and a header that checks out on its own, copied from the stream, whose
// length leads to no next header.
Bytes damage(const Bytes& firstFrame) {
  Bytes bytes = {0x0B, 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFE, 0x80, 0x01, 0x00, 0x00,
                 0x64, 0x58, 0x20, 0x25, 0xFF, 0xFF, 0xFF, 0xF8, 0x72, 0x6F, 0xBA, 0x00};
  // A fixed seed gives the same noise in each run. The unsigned product wraps at 32 bits, and bits
  // 16 to 23 become the byte.
  std::uint32_t noise = 12345;
  for (int i = 0; i < 300; ++i) {
    noise = noise * 1103515245 + 12345;
    bytes.push_back(static_cast<std::uint8_t>(noise >> 16));
    // Lands after 151 bytes of noise, so more noise follows where the copied header's frame would
    // go on. The frame passed in needs at least 24 bytes.
    if (i == 150) bytes.insert(bytes.end(), firstFrame.begin(), firstFrame.begin() + 24);
  }
  return bytes;
}

TEST(AudioSplitters, PassOverDamageToTheNextFrameThatChecksOut) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  constexpr std::size_t kDamagedAfter = 10;  // frames
  for (const auto& c : kEncoded) {
    const std::vector<Bytes> frames = encodedFrames(c.media);
    const Bytes noise = damage(frames.front());
    // The noise stands at the start as well as after ten frames, so both finding the first frame
    // and finding the way back are tried.
    std::vector<Bytes> damaged = {noise};
    damaged.insert(damaged.end(), frames.begin(), frames.begin() + kDamagedAfter);
    damaged.push_back(noise);
    damaged.insert(damaged.end(), frames.begin() + kDamagedAfter, frames.end());
    // A TrueHD decoder starts again at the next major sync.
    std::vector<Bytes> expected(frames.begin(), frames.begin() + kDamagedAfter);
    // The undamaged stream tells which frames are key frames; its frames have to match the list
    // one for one, as they are read by the same index.
    const auto clean = split(c.type, joined(frames));
    bool resynced = false;
    for (std::size_t i = kDamagedAfter; i < frames.size(); ++i) {
      // Once set, it stays set. Where each frame is a key frame, it is set at once and nothing but
      // the noise is lost; otherwise whole frames before the next key frame are dropped too.
      resynced = resynced || clean[i].key;
      if (resynced) expected.push_back(frames[i]);
    }
    for (const std::size_t piece : kPieces) {
      const auto taken = split(c.type, joined(damaged), piece);
      const std::string what = std::string(c.name) + " in pieces of " + std::to_string(piece);
      ASSERT_EQ(taken.size(), expected.size()) << what;
      for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].bytes, expected[i]) << what << ", frame " << i;
    }
  }
}

TEST(AudioSplitters, FinishDropsALastFrameThatIsNotAllThere) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const std::vector<Bytes> eac3 = encodedFrames(Media::Eac3);
  // In the row with a cut dependent substream, the independent part of the last frame is complete,
  // yet the two count as one frame and both have to go.
  const struct {
    const char* name;
    AudioType type;
    std::vector<Bytes> frames;
  } cases[] = {
      {"AC-3", AudioType::Ac3, encodedFrames(Media::Ac3)},
      {"E-AC-3", AudioType::Eac3, eac3},
      {"E-AC-3 whose dependent substream is cut",
       AudioType::Eac3,
       {joined({eac3[0], fixtures::eac3Dependent(eac3[0])}), joined({eac3[1], fixtures::eac3Dependent(eac3[1])})}},
      {"DTS", AudioType::Dts, encodedFrames(Media::Dts)},
      {"TrueHD", AudioType::Mlp, encodedFrames(Media::TrueHd)},
  };
  for (const auto& c : cases) {
    Bytes cut = joined(c.frames);
    // Three bytes less leave the last frame with its header but not its end.
    cut.resize(cut.size() - 3);
    for (const std::size_t piece : kPieces) {
      const auto taken = split(c.type, cut, piece);
      const std::string what = std::string(c.name) + " in pieces of " + std::to_string(piece);
      ASSERT_EQ(taken.size(), c.frames.size() - 1) << what;
      // The frame before the cut one still has to come out whole, though no complete frame follows
      // it.
      EXPECT_EQ(taken.back().bytes, c.frames[c.frames.size() - 2]) << what;
    }
  }
}

// LPCM in frames of 1/600 s, cut to whole groups of four instants.
TEST(LpcmSplitter, GivesFramesOfWholeSampleGroupsWithTheirLength) {
  // At 48 kHz, 1/600 s is 80 instants: 80 * 2 channels * 2 bytes = 320. At 20 bits a mono instant
  // takes 2.5 bytes, so 200. At 44.1 kHz it would be 73.5 instants, cut to 72, the next lower
  // multiple of four: 288 bytes that last 72/44100 s.
  const struct {
    LpcmFormat format;
    std::size_t frameBytes;
    MediaTime duration;
  } cases[] = {
      {{16, 48000, 2}, 320, MediaTime::fromPeriods(1, 1, 600)},
      {{20, 48000, 1}, 200, MediaTime::fromPeriods(1, 1, 600)},
      {{24, 96000, 6}, 2880, MediaTime::fromPeriods(1, 1, 600)},
      {{24, 192000, 8}, 7680, MediaTime::fromPeriods(1, 1, 600)},
      {{16, 44100, 2}, 288, MediaTime::fromPeriods(72, 1, 44100)},
  };
  for (const auto& c : cases) {
    Bytes stream(c.frameBytes * 10 + c.frameBytes / 2);  // the half frame at the end is dropped
    // Steps of 7 go through all 256 byte values before they repeat, so shifted or swapped bytes
    // would show.
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<std::uint8_t>(i * 7);
    for (const std::size_t piece : kPieces) {
      const auto frames = split(AudioType::Lpcm, stream, piece, c.format);
      const std::string what = lpcmWhat(c.format) + " in pieces of " + std::to_string(piece);
      ASSERT_EQ(frames.size(), 10u) << what;
      for (const Taken& f : frames) {
        EXPECT_EQ(f.bytes.size(), c.frameBytes) << what;
        EXPECT_EQ(f.duration, c.duration) << what;
      }
      EXPECT_EQ(joinedFrames(frames),
                Bytes(stream.begin(), stream.end() - static_cast<std::ptrdiff_t>(c.frameBytes / 2)))
          << what;
    }
  }
}

// ffprobe cuts raw samples in its own lengths: the frames hold the same
// bytes and last as long in all.
TEST(LpcmSplitter, CoversEncoderOutputAsLongAsFfprobeTimesIt) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const std::string& path = fixtures::mediaFile(Media::Lpcm);
  const Bytes stream = fixtures::readBytes(path);
  // Each of ffprobe's durations is to the microsecond.
  const auto packets = fixtures::ffprobePackets(path, {"-f", "s16be", "-sample_rate", "48000", "-ch_layout", "stereo"});
  double theirs = 0;
  for (const auto& p : packets) theirs += p.seconds;
  for (const std::size_t piece : kPieces) {
    const auto frames = split(AudioType::Lpcm, stream, piece, {16, 48000, 2});
    MediaTime ours;
    for (const Taken& f : frames) ours += *f.duration;
    EXPECT_EQ(joinedFrames(frames), stream) << piece;
    // Each of ffprobe's durations may be off by half a microsecond, so the allowance grows with
    // their number.
    EXPECT_NEAR(ours.seconds(), theirs, 0.5e-6 * static_cast<double>(packets.size())) << piece;
    // Compared exactly: 600 frames of 1/600 s make one second with no rounding left over in the
    // sum.
    EXPECT_EQ(ours, MediaTime::fromMs(1000)) << piece;
  }
}

}  // namespace
}  // namespace kx
