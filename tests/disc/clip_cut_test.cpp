#include "disc/clip_cut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "base/media_time.h"
#include "fixtures/ps_builder.h"
#include "fixtures/scratch_dir.h"

namespace kx {
namespace {

using namespace kx::fixtures;

constexpr std::uint64_t kFrame = 3003;       // 90 kHz ticks of a 29.97 Hz picture
constexpr std::uint64_t kFirstPts = 180000;  // the EVO's first video time stamp (2 s)
constexpr int kPictures = 4;                 // per EVOBU, so an EVOBU lasts 12012 ticks

// An EVO of `count` EVOBUs: a navigation pack, then a group of pictures in
// decode order (I before the B that shows first, so the first stamp of an
// EVOBU is not its earliest), an AC-3 pack, and a secondary-video VC-1
// packet (FD/56) whose early stamp must not count. One 2048-byte unit of
// junk stands in the third EVOBU.
struct EvobuSource {
  // Pictures last `period` (3003 ticks unless said), their stamps rounded
  // to the tick as a disc's are.
  explicit EvobuSource(int count, MediaTime period = MediaTime::fromTicks(kFrame)) {
    const std::vector<std::uint8_t> es(100, 0x11);
    for (int k = 0; k < count; ++k) {
      navOffsets.push_back(static_cast<std::int64_t>(b.bytes().size()));
      b.navPack(1, 1);
      constexpr int kDisplayOrder[kPictures] = {1, 0, 3, 2};
      for (int p = 0; p < kPictures; ++p) {
        b.beginPack();
        const MediaTime shown = period * (k * kPictures + kDisplayOrder[p] - 1);
        b.pes(0xE0, {.pts = kFirstPts + static_cast<std::uint64_t>(shown.ticks())}, es);
        b.endPack();
      }
      b.beginPack();
      b.privatePes(0x80, {.pts = 1}, es);
      b.endPack();
      b.beginPack();
      b.pes(0xFD, {.pts = 5, .streamIdExtension = 0x56}, es);
      b.endPack();
      if (k == 2) b.raw(std::vector<std::uint8_t>(kPackSize, 0x00));
    }
  }
  // The EVOBUs as the index found them, fed in pieces of `piece` bytes.
  EvobuIndex index(std::size_t piece) const {
    EvobuIndex index;
    const auto& bytes = b.bytes();
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      index.feed(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    return index;
  }
  std::int64_t size() const { return static_cast<std::int64_t>(b.bytes().size()); }

  PsBuilder b;
  std::vector<std::int64_t> navOffsets;
};

constexpr std::int64_t frames(int n) { return n * static_cast<std::int64_t>(kFrame); }
constexpr MediaTime timeOfFrames(int n) { return MediaTime::fromTicks(frames(n)); }

TEST(EvobuIndex, FindsEachNavigationPackAndItsEarliestPicture) {
  const EvobuSource evo(5);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, kPackSize, std::size_t{262144}}) {
    const EvobuIndex index = evo.index(piece);
    ASSERT_EQ(index.evobus().size(), 5u) << piece;
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(index.evobus()[k].offset, evo.navOffsets[k]) << piece;
      // Counted from the file's first stamp, the I picture's; the B picture
      // before it in display order shows one frame earlier.
      EXPECT_EQ(index.evobus()[k].firstVideoPts, frames(4 * static_cast<int>(k) - 1)) << piece << " EVOBU " << k;
    }
    EXPECT_EQ(index.firstVideoPts(), kFirstPts);
    EXPECT_EQ(index.lastVideoPts(), frames(18));
    EXPECT_EQ(index.bytesSeen(), evo.size());
  }
}

// EVOBU k shows the pictures from frame 4k-1 to frame 4k+2 after the first
// stamp; the clip's times are counted from that stamp.
TEST(ClipCut, TakesWholeEvobusFromTheFirstPictureToTheLast) {
  const EvobuSource evo(5);
  const EvobuIndex index = evo.index(262144);
  const struct {
    const char* what;
    int from, frameCount;  // the clip, in frames after the first stamp
    std::size_t first, last;
    std::int64_t beginByte, endByte;
    int leadIn, tail;  // frames
  } cases[] = {
      {"the whole EVO", 0, 19, 0, 4, 0, evo.size(), 1, 0},
      {"from the third EVOBU's second picture", 8, 4, 2, 3, evo.navOffsets[2], evo.navOffsets[4], 1, 3},
      {"exactly the third EVOBU", 7, 4, 2, 2, evo.navOffsets[2], evo.navOffsets[3], 0, 0},
      {"the last picture alone", 18, 1, 4, 4, evo.navOffsets[4], evo.size(), 3, 0},
  };
  for (const auto& c : cases) {
    const ClipCut cut = cutOf(index, evo.size(), timeOfFrames(c.from), timeOfFrames(c.frameCount), "CUT.EVO");
    EXPECT_EQ(cut.firstEvobu, c.first) << c.what;
    EXPECT_EQ(cut.lastEvobu, c.last) << c.what;
    EXPECT_EQ(cut.beginByte, c.beginByte) << c.what;
    EXPECT_EQ(cut.endByte, c.endByte) << c.what;
    EXPECT_NEAR(static_cast<double>(cut.leadIn.ns()), static_cast<double>(timeOfFrames(c.leadIn).ns()), 20000)
        << c.what;
    EXPECT_NEAR(static_cast<double>(cut.tail.ns()), static_cast<double>(timeOfFrames(c.tail).ns()), 20000) << c.what;
  }
  const ClipCut middle = cutOf(index, evo.size(), timeOfFrames(8), timeOfFrames(4), "CUT.EVO");
  EXPECT_EQ(cutLogLine("CUT.EVO", middle),
            "CUT.EVO cut at EVOBU boundaries: bytes " + std::to_string(evo.navOffsets[2]) + " to " +
                std::to_string(evo.navOffsets[4]) +
                " (EVOBU 3 to 4), 0.033 s before the clip's first picture and 0.100 s after its last are kept");
}

// A playlist's clip time lands beside the rounded stamp of the picture it
// means (a 60fps count is 1501.5 ticks). Times a tick before, at and after
// the stamp of the third EVOBU's first picture, at each rate of discs: the
// clip that starts there starts with that EVOBU, and the clip that ends
// there ends with the EVOBU before, so no picture plays twice.
TEST(ClipCut, CutsAtThePictureShownAtTheClipsTime) {
  const struct {
    const char* rate;
    std::int64_t numerator, denominator;
  } rates[] = {{"23.976", 1001, 24000}, {"24", 1, 24}, {"25", 1, 25}, {"29.97", 1001, 30000}, {"59.94", 1001, 60000}};
  for (const auto& r : rates) {
    const MediaTime period = MediaTime::fromPeriods(1, r.numerator, r.denominator);
    const EvobuSource evo(5, period);
    const EvobuIndex index = evo.index(262144);
    const std::int64_t stamp = (period * 7).ticks();  // EVOBU 3's first picture, after the file's first stamp
    for (const std::int64_t beside : {-1, 0, 1}) {
      const MediaTime at = MediaTime::fromTicks(stamp + beside);
      const MediaTime length = period * 6;
      const ClipCut from = cutOf(index, evo.size(), at, length, "CUT.EVO");
      const ClipCut before = cutOf(index, evo.size(), at - length, length, "CUT.EVO");
      EXPECT_EQ(from.firstEvobu, 2u) << r.rate << " fps, " << beside << " tick";
      EXPECT_EQ(before.lastEvobu, 1u) << r.rate << " fps, " << beside << " tick";
    }
  }
}

TEST(ClipCut, RefusesAClipOutsideItsEvo) {
  const EvobuSource evo(5);
  const EvobuIndex index = evo.index(262144);
  const struct {
    int from, frameCount;
    std::string error;
  } cases[] = {
      {30, 10, "The clip from 0:00:01.001 starts after the last picture of \"CUT.EVO\" (at 0:00:00.601)"},
      {0, 19 + 60,
       "The clip from 0:00:00.000 to 0:00:02.636 ends after the last picture of \"CUT.EVO\" (at 0:00:00.601)"},
  };
  for (const auto& c : cases) {
    try {
      cutOf(index, evo.size(), timeOfFrames(c.from), timeOfFrames(c.frameCount), "CUT.EVO");
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

TEST(ClipCut, ReadsTheEvoOnlyAsFarAsTheClipsEnd) {
  const EvobuSource evo(400);  // 5.7 MB: many read blocks
  const ScratchDir dir;
  const std::string path = dir.at("LONG.EVO");
  writeBytes(path, evo.b.bytes());
  std::int64_t readSoFar = 0;
  const ClipCut cut = findClipCut(path, timeOfFrames(8), timeOfFrames(4), [&](std::int64_t done, std::int64_t size) {
    readSoFar = done;
    EXPECT_EQ(size, evo.size());
  });
  EXPECT_EQ(cut.beginByte, evo.navOffsets[2]);
  EXPECT_EQ(cut.endByte, evo.navOffsets[4]);
  EXPECT_EQ(readSoFar, 262144);
  // A clip to the end reads the whole file.
  EXPECT_EQ(findClipCut(path, timeOfFrames(1590), timeOfFrames(8)).endByte, evo.size());
}

// Whether a clip plays its EVO to the end is told from the file's first
// and last blocks (the file is larger than the tail that is read).
TEST(ClipCut, AClipToTheEvosLastPictureNeedsNoCut) {
  constexpr int kEvobus = 1000;
  const EvobuSource evo(kEvobus);
  const ScratchDir dir;
  const std::string path = dir.at("LONG.EVO");
  writeBytes(path, evo.b.bytes());
  const int all = 4 * kEvobus - 1;  // the pictures after the first stamp, and that one
  const struct {
    const char* what;
    int from, frameCount;
    bool whole;
  } cases[] = {
      {"every picture", 0, all, true},
      {"all but the last picture, within the clock's rounding", 0, all - 1, true},
      {"ending ten pictures early", 0, all - 10, false},
      {"starting at the third EVOBU", 8, all - 8, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(playsWholeEvo(path, timeOfFrames(c.from), timeOfFrames(c.frameCount)), c.whole) << c.what;
}

}  // namespace
}  // namespace kx
