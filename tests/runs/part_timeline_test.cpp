#include "runs/part_timeline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace kx {
namespace {

// A stream stamped from `first`, its content ending at `end` (ticks).
StreamTiming timing(std::uint64_t first, std::uint64_t end) {
  StreamTiming t;
  t.stamp(first);
  t.stamp(end);  // one step: a video's end is its last stamp plus that step
  t.minStep = 0;
  return t;
}

// Three parts of 2 s, 1 s and 3 s of video on clocks of their own. An
// audio track starts 90 ms after each part's video and ends 100 ms before
// it: each appended piece must close that gap and add its own delay.
TEST(PartTimeline, EachJoinFollowsTheVideoOfThePartBefore) {
  const std::vector<StreamTiming> videos = {timing(90000, 90000 + 180000), timing(900000, 900000 + 90000),
                                            timing(27000, 27000 + 270000)};
  const PartTimeline timeline(videos);
  EXPECT_EQ(timeline.partStart(0).ticks(), 0);
  EXPECT_EQ(timeline.partStart(1).ticks(), 180000);
  EXPECT_EQ(timeline.partStart(2).ticks(), 270000);

  PartTimeline::Track audio(timeline, false);
  EXPECT_EQ(audio.sync(0, timing(90000 + 8100, 90000 + 180000 - 9000)).ms(), 90);
  EXPECT_EQ(audio.sync(1, timing(900000 + 3600, 900000 + 90000 - 9000)).ms(), 100 + 40);
  EXPECT_EQ(audio.sync(2, timing(27000 - 1800, 27000 + 270000)).ms(), 100 - 20);

  PartTimeline::Track video(timeline, true);
  for (int part = 0; part < 3; ++part) EXPECT_EQ(video.sync(part, videos[static_cast<std::size_t>(part)]).ms(), 0);

  // A track that only the second part holds starts where that part does.
  PartTimeline::Track late(timeline, false);
  EXPECT_EQ(late.sync(1, timing(900000 + 4500, 900000 + 90000)).ms(), 2000 + 50);
  // and one that skips the second part waits through it.
  PartTimeline::Track gap(timeline, false);
  EXPECT_EQ(gap.sync(0, timing(90000, 90000 + 90000)).ms(), 0);
  EXPECT_EQ(gap.sync(2, timing(27000, 27000 + 9000)).ms(), 2000);
}

// Stamps on both sides of the 33-bit wrap: audio that starts 50 ms before
// the video, the video just after the wrap; a first part that crosses it.
TEST(PartTimeline, DelaysAndSeamsAcrossTheWrap) {
  constexpr std::uint64_t kClock = std::uint64_t{1} << 33;
  const std::vector<StreamTiming> videos = {timing(kClock - 45000, kClock + 45000), timing(1500, 1500 + 90000)};
  const PartTimeline timeline(videos);
  EXPECT_EQ(timeline.partStart(1).ticks(), 90000);

  PartTimeline::Track audio(timeline, false);
  EXPECT_EQ(audio.sync(0, timing(kClock - 45000 + 8100, kClock + 45000 - 9000)).ms(), 90);
  EXPECT_EQ(audio.sync(1, timing(1500 + 3600, 1500 + 90000)).ms(), 100 + 40);

  const std::vector<StreamTiming> afterWrap = {timing(3000, 3000 + 90000)};
  const PartTimeline wrapped(afterWrap);
  PartTimeline::Track early(wrapped, false);
  EXPECT_EQ(early.sync(0, timing(kClock - 1500, 3000 + 90000)).ms(), -50);
}

// Twelve short clips of 23.976 fps video (pictures of 3753.75 ticks, so
// no clip lasts a whole millisecond), each with audio 50 ms after its
// first picture. Where mkvmerge puts each appended piece (the end of the
// one before plus its sync) stays within half a millisecond of where it
// belongs: the syncs' roundings do not add up.
TEST(PartTimeline, JoinsOfManyClipsDoNotDrift) {
  const MediaTime frame = MediaTime::fromPeriods(1, 1001, 24000);
  std::vector<StreamTiming> videos, audios;
  for (int clip = 0; clip < 12; ++clip) {
    StreamTiming video;
    const std::uint64_t first = 90000 + static_cast<std::uint64_t>(clip) * 1000000;
    video.stamp(first);
    video.pictures = {true, MediaTime(), frame * (17 + clip)};  // 17 to 28 pictures
    videos.push_back(video);
    audios.push_back(timing(first + 4500, first + 4500 + static_cast<std::uint64_t>((frame * (16 + clip)).ticks())));
  }
  const PartTimeline timeline(videos);
  PartTimeline::Track audio(timeline, false);
  MediaTime placedEnd;
  for (int clip = 0; clip < 12; ++clip) {
    const StreamTiming& piece = audios[static_cast<std::size_t>(clip)];
    const MediaTime placed = placedEnd + audio.sync(clip, piece);
    const MediaTime belongs = timeline.partStart(clip) + MediaTime::fromMs(50);
    EXPECT_LE(std::abs((placed - belongs).units()), MediaTime::fromMs(1).units() / 2) << "clip " << clip + 1;
    placedEnd = placed + piece.end(false) - piece.start();
  }
}

}  // namespace
}  // namespace kx
