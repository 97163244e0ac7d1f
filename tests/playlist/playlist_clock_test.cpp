#include "playlist/playlist_clock.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(PlaylistClock, TimeBases) {
  EXPECT_EQ(playlistRate("60fps"), PlaylistRate::Fps60);
  EXPECT_EQ(playlistRate("50fps"), PlaylistRate::Fps50);
  for (const std::string_view other : {"24fps", "30fps", "60", "60FPS", " 60fps", "60fps ", "59.94fps", ""})
    EXPECT_FALSE(playlistRate(other)) << '"' << other << '"';
}

// A 60fps count lasts 1001/60000 s, a 50fps count 1/50 s; nanoseconds are
// rounded to the nearest.
TEST(PlaylistClock, Times) {
  constexpr auto k60 = PlaylistRate::Fps60;
  constexpr auto k50 = PlaylistRate::Fps50;
  struct Case {
    std::string_view text;
    PlaylistRate rate;
    std::optional<std::int64_t> ns;
  };
  const Case kCases[] = {
      {"00:00:00:00", k60, 0},
      {"00:00:00:01", k60, 16683333},   // 16683333.3
      {"00:00:00:59", k60, 984316667},  // 984316666.7
      {"00:00:01:00", k60, 1001000000},
      {"00:00:01:30", k60, 1501500000},
      {"00:00:12:00", k60, 12012000000},  // a 12-second logo clip covers 12.012 s
      {"01:00:00:00", k60, 3603600000000},
      {"01:58:03:12", k60, 7090283200000},
      {"02:00:00:00", k60, 7207200000000},    // 7.2 s later than at 1/60 s a count
      {"99:59:59:59", k60, 360359983316667},  // the largest time there is
      {"0:0:1:0", k60, 1001000000},           // one digit a field is still a time
      {"00:00:00:00", k50, 0},
      {"00:00:00:01", k50, 20000000},
      {"00:00:00:49", k50, 980000000},
      {"00:00:01:00", k50, 1000000000},
      {"01:00:00:00", k50, 3600000000000},
      {"01:02:03:25", k50, 3723500000000},
      {"00:00:00:60", k60, std::nullopt},  // frames that the rate does not have
      {"00:00:00:50", k50, std::nullopt},
      {"00:60:00:00", k60, std::nullopt},
      {"00:00:60:00", k50, std::nullopt},
      {"00:10:00", k60, std::nullopt},
      {"00:10:00:00:00", k60, std::nullopt},
      {"00:1a:00:00", k60, std::nullopt},
      {"000:10:00:00", k60, std::nullopt},
      {"00::00:00", k60, std::nullopt},
      {"-1:00:00:00", k60, std::nullopt},
      {"", k50, std::nullopt},
  };
  for (const auto& c : kCases) {
    const std::optional<MediaTime> time = playlistTime(c.text, c.rate);
    EXPECT_EQ(time ? std::optional(time->ns()) : std::nullopt, c.ns)
        << c.text << (c.rate == k60 ? " at 60fps" : " at 50fps");
  }
}

}  // namespace
}  // namespace kx
