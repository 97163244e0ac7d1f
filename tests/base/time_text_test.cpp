#include "base/time_text.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(ClockText, WritesHoursMinutesSecondsWrappingAtADay) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0:00:00"},
      {2537, "0:42:17"},
      {1001, "0:16:41"},
      {86400 / 23.976, "1:00:03"},  // the fraction of a second is dropped
      {86400 + 61, "0:01:01"},      // only the hours beyond whole days
      {-5, "0:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(clockText(c.seconds), c.text) << c.seconds;
}

TEST(RemainingSeconds, ExtrapolatesFromThePositionAndAddsOneSecond) {
  EXPECT_DOUBLE_EQ(remainingSeconds(10, 400, 100), 31);
  EXPECT_DOUBLE_EQ(remainingSeconds(10, 100, 100), 1);
}

TEST(WholeMbytes, RoundsDown) {
  EXPECT_EQ(wholeMbytes(1048575), 0);
  EXPECT_EQ(wholeMbytes(1048576), 1);
  EXPECT_EQ(wholeMbytes(5LL * 1024 * 1048576 + 7), 5120);
}

}  // namespace
}  // namespace kx
