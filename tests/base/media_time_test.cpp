#include "base/media_time.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// Every rounding of a time goes to the nearest, halves away from zero, so
// a time and its negative round to the same size.
TEST(MediaTime, RoundsToTheNearestWithHalvesAwayFromZero) {
  const struct {
    std::int64_t units, ticks, ms, ns;
  } cases[] = {
      {0, 0, 0, 0},
      {1, 0, 0, 37},  // 37.04 ns
      {-1, 0, 0, -37},
      {14, 0, 0, 519},  // 518.5 ns and a little
      {-14, 0, 0, -519},
      {149, 0, 0, 5519},
      {150, 1, 0, 5556},  // half a tick
      {-150, -1, 0, -5556},
      {-450, -2, 0, -16667},  // a tick and a half
      {13499, 45, 0, 499963},
      {13500, 45, 1, 500000},  // half a millisecond
      {-13500, -45, -1, -500000},
      {-40500, -135, -2, -1500000},
      {450450, 1502, 17, 16683333},  // a 60fps count of a playlist: 1501.5 ticks
      {-450450, -1502, -17, -16683333},
  };
  for (const auto& c : cases) {
    const MediaTime t = MediaTime::fromUnits(c.units);
    EXPECT_EQ(t.ticks(), c.ticks) << c.units;
    EXPECT_EQ(t.ms(), c.ms) << c.units;
    EXPECT_EQ(t.ns(), c.ns) << c.units;
  }
}

TEST(MediaTime, MadeFromEachUnitOfTime) {
  const struct {
    const char* what;
    MediaTime time;
    std::int64_t units;
  } cases[] = {
      {"a tick", MediaTime::fromTicks(1), 300},
      {"minus a tick", MediaTime::fromTicks(-1), -300},
      {"minus a millisecond", MediaTime::fromMs(-1), -27000},
      {"two seconds", MediaTime::fromSeconds(2), 54000000},
      {"18 ns, under half a unit", MediaTime::fromNs(18), 0},
      {"minus 18 ns", MediaTime::fromNs(-18), 0},
      {"19 ns", MediaTime::fromNs(19), 1},
      {"minus 19 ns", MediaTime::fromNs(-19), -1},
      {"500 ns, 13.5 units", MediaTime::fromNs(500), 14},
      {"minus 500 ns", MediaTime::fromNs(-500), -14},
      {"a 60fps playlist count", MediaTime::fromPeriods(1, 1001, 60000), 450450},
      {"a 23.976 fps frame", MediaTime::fromPeriods(1, 1001, 24000), 1126125},
      {"a 50fps playlist count", MediaTime::fromPeriods(1, 1, 50), 540000},
      {"a seventh of a second", MediaTime::fromPeriods(1, 1, 7), 3857143},
      {"minus a seventh", MediaTime::fromPeriods(-1, 1, 7), -3857143},
      {"half a unit", MediaTime::fromPeriods(1, 1, 54000000), 1},
      {"minus half a unit", MediaTime::fromPeriods(-1, 1, 54000000), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.time.units(), c.units) << c.what;
}

}  // namespace
}  // namespace kx
