#include "model/stream_timing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "fixtures/ps_builder.h"
#include "fixtures/pts_shift.h"
#include "fixtures/scratch_dir.h"
#include "scan/pack_scanner.h"
#include "model/headless_window.h"
#include "model/program_state.h"

namespace kx {
namespace {

using namespace kx::fixtures;

// A pass measures each stream's stamps itself, with all 33 bits: video
// stamps beyond 2^32 with PTS and DTS, an AC-3 stream whose first packet
// carries no stamp, and an E-AC-3 stream stamped in every other packet.
TEST(StreamTiming, APassMeasuresFirstStampsAndEnds) {
  constexpr std::uint64_t kVideoFirst = 0x100000000ull + 90000;
  const std::vector<std::uint8_t> video(20000, 0x11), ac3(1000, 0x22), eac3(3000, 0x33);
  PsBuilder b;
  b.navPack(2, 1);
  b.beginPack();
  b.privatePes(0x81, {}, std::span(ac3).first(100));  // no stamp: not the first stamp
  b.endPack();
  mux(b,
      {{Kind::Mpeg2Video, 0xE0, video, {.first = kVideoFirst, .step = 3003, .dts = true}, {}, 2000},
       {Kind::Ac3, 0x81, ac3, {.first = 0x100000000ull + 98100, .step = 2880}, {}, 100},
       {Kind::Eac3, 0xC2, eac3, {.first = 90000 - 4500, .step = 1440, .every = 2}, {}, 300}},
      {.leadingNavPack = false});
  ScratchDir dir;
  const std::string path = dir.at("timing.evo");
  b.save(path);

  for (const auto pass : {runPass, runPassByteByByte}) {
    ProgramState state;
    HeadlessWindow window;
    state.source.open(path);
    state.selection = takeSelection(window);
    pass(PassMode::Scan, {state, window});
    const StreamTiming& v = state.timings[0];
    const StreamTiming& ac = state.timings[2 + 1];
    const StreamTiming& ec = state.timings[2 + 2];
    ASSERT_TRUE(v.stamped && ac.stamped && ec.stamped);
    EXPECT_FALSE(state.timings[1].stamped);
    EXPECT_EQ(v.firstPts, kVideoFirst);
    EXPECT_EQ(v.endPts(true), kVideoFirst + 10 * 3003);  // ten packets of one frame each
    EXPECT_EQ(ac.firstPts, 0x100000000ull + 98100);
    EXPECT_EQ(ac.bytes, 1100);
    // Ten stamped packets of 100 bytes after the unstamped one: the end is
    // ten frames of 2880 ticks after the first stamp.
    EXPECT_EQ(ac.endPts(false), 0x100000000ull + 98100 + 10 * 2880);
    EXPECT_EQ(ec.firstPts, 90000u - 4500);
    EXPECT_EQ(ec.minStep, 2 * 1440u);
    EXPECT_EQ(ec.endPts(false), 90000u - 4500 + 10 * 1440);
  }
}

// A source moved along the 33-bit clock so that its stamps cross the wrap
// five frames in: the stamps after the wrap go on from those before it, the
// shortest step stays one frame, and the end lies ten frames after the
// first stamp the short way round.
TEST(StreamTiming, StampsFollowTheClockAcrossTheWrap) {
  constexpr std::uint64_t kClock = std::uint64_t{1} << 33;
  constexpr std::uint64_t kFirst = kClock - 5 * 3003;
  const std::vector<std::uint8_t> video(20000, 0x11), ac3(1000, 0x22);
  PsBuilder b;
  mux(b, {{Kind::Mpeg2Video, 0xE0, video, {.first = 90000, .step = 3003, .dts = true}, {}, 2000},
          {Kind::Ac3, 0x80, ac3, {.first = 90000 - 4500, .step = 2880}, {}, 100}});
  std::vector<std::uint8_t> bytes = b.bytes();
  shiftTimeStamps(bytes, kFirst - 90000);
  ScratchDir dir;
  const std::string path = dir.at("wrap.evo");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  ProgramState state;
  HeadlessWindow window;
  state.source.open(path);
  state.selection = takeSelection(window);
  runPass(PassMode::Scan, {state, window});
  const StreamTiming& v = state.timings[0];
  const StreamTiming& ac = state.timings[2];
  EXPECT_EQ(v.firstPts, kFirst);
  EXPECT_EQ(v.minStep, 3003u);
  EXPECT_EQ(ptsDifference(v.firstPts, v.endPts(true)), 10 * 3003);
  EXPECT_EQ(ac.firstPts, kFirst - 4500);
  EXPECT_EQ(ptsDifference(v.firstPts, ac.firstPts), -4500);  // audio before the video, on the other side of the wrap
  EXPECT_EQ(ptsDifference(ac.firstPts, ac.endPts(false)), 10 * 2880);
}

TEST(StreamTiming, DifferencesAreTakenTheShortWayRoundTheClock) {
  constexpr std::uint64_t kClock = std::uint64_t{1} << 33;
  struct Case {
    std::uint64_t from, to;
    std::int64_t ticks;
  };
  constexpr Case kCases[] = {
      {90000, 98100, 8100},          {98100, 90000, -8100},    {kClock - 3000, 5100, 8100},
      {5100, kClock - 3000, -8100},  {kClock + 100, 200, 100}, {0, kClock / 2 - 1, (1ll << 32) - 1},
      {0, kClock / 2, -(1ll << 32)},
  };
  for (const auto& c : kCases) EXPECT_EQ(ptsDifference(c.from, c.to), c.ticks) << c.from << " to " << c.to;
}

TEST(StreamTiming, EndOfAStreamWithOneStampIsThatStamp) {
  StreamTiming t;
  t.bytes = 50;
  t.stamp(1000);
  t.bytes = 400;
  EXPECT_EQ(t.endPts(false), 1000u);
  EXPECT_EQ(t.endPts(true), 1000u);
}

// An open group of pictures shows B pictures stamped before the I picture
// that comes first in the stream; the start is the earliest of them, across
// the wrap too, and a stamp far before the start is a break in the clock.
TEST(StreamTiming, StartIsTheEarliestPictureShownAtTheStart) {
  constexpr std::uint64_t kClock = std::uint64_t{1} << 33;
  const struct {
    std::uint64_t first;
    std::vector<std::int64_t> after;  // the later stamps, as ticks from the first
    std::int64_t start;               // ticks from the first
  } cases[] = {
      {900000, {-6006, -3003, 9009, 3003, 6006}, -6006},   // I B B P B B
      {1000, {-6006, -3003, 9009}, -6006},                 // the B pictures lie before the wrap
      {900000, {3003, 6006}, 0},                           // a closed group
      {900000, {3003, -5 * 90000, -5 * 90000 + 3003}, 0},  // the clock jumps back
  };
  for (const auto& c : cases) {
    StreamTiming t;
    t.stamp(c.first);
    for (const std::int64_t tick : c.after) t.stamp((c.first + static_cast<std::uint64_t>(tick)) % kClock);
    EXPECT_EQ(ptsDifference(c.first, t.startPts), c.start) << c.first;
  }
}

}  // namespace
}  // namespace kx
