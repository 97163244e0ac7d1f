#include "base/time_text.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(ClockText, WritesHoursMinutesSecondsWrappingAtADay) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0:00:00"},          {2537, "0:42:17"},
      {1001, "0:16:41"},       {86400 / 23.976, "1:00:03"},  // the fraction of a second is dropped
      {86400 + 61, "0:01:01"},                               // only the hours beyond whole days
      {-5, "0:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(clockText(c.seconds), c.text) << c.seconds;
}

// Each form of the program's time texts, rounded once from the exact time.
TEST(TimeText, FormsAndRoundings) {
  using Style = TimeForm::Style;
  constexpr auto kTowardZero = TimeForm::Rounding::TowardZero;
  const struct {
    MediaTime time;
    TimeForm form;
    const char* text;
  } cases[] = {
      // A title's duration: H:MM:SS to the nearest second, past a day too.
      {MediaTime::fromMs(7523877), {}, "2:05:24"},
      {MediaTime::fromMs(500), {}, "0:00:01"},
      {MediaTime::fromMs(-500), {}, "-0:00:01"},
      {MediaTime::fromMs(499), {}, "0:00:00"},
      {MediaTime::fromSeconds(360000), {}, "100:00:00"},
      // Where a clip lies in its EVO, or a chapter in its title.
      {MediaTime::fromMs(7523877), {.decimals = 3}, "2:05:23.877"},
      {MediaTime::fromPeriods(1, 1001, 60000), {.decimals = 3}, "0:00:00.017"},
      // A caption's time: the millisecond it has reached, either way.
      {MediaTime::fromTicks(103500), {.decimals = 3, .rounding = kTowardZero}, "0:00:01.150"},
      {MediaTime::fromTicks(89), {.decimals = 3, .rounding = kTowardZero}, "0:00:00.000"},
      {MediaTime::fromTicks(-45), {.decimals = 3, .rounding = kTowardZero}, "-0:00:00.000"},
      {MediaTime::fromTicks(-45), {.decimals = 3}, "-0:00:00.001"},
      {MediaTime::fromTicks(-90090), {.decimals = 3, .rounding = kTowardZero}, "-0:00:01.001"},
      // Chapter files: two-digit hours, to the nanosecond or the millisecond.
      {MediaTime::fromPeriods(1, 1001, 60000), {.hourDigits = 2, .decimals = 9}, "00:00:00.016683333"},
      {MediaTime::fromPeriods(2, 1001, 60000), {.hourDigits = 2, .decimals = 9}, "00:00:00.033366667"},
      {MediaTime::fromMs(3723500), {.hourDigits = 2, .decimals = 3}, "01:02:03.500"},
      {MediaTime::fromPeriods(1, 1001, 60000), {.hourDigits = 2, .decimals = 3}, "00:00:00.017"},
      // How long the pictures kept beside a cut clip last.
      {MediaTime::fromTicks(3003), {.style = Style::Seconds, .decimals = 3}, "0.033 s"},
      {MediaTime::fromTicks(9009), {.style = Style::Seconds, .decimals = 3}, "0.100 s"},
      {MediaTime::fromSeconds(2), {.style = Style::Seconds}, "2 s"},
      // A track's delay as the log says it.
      {MediaTime::fromMs(90), {.style = Style::Milliseconds}, "+90 ms"},
      {MediaTime::fromMs(-12), {.style = Style::Milliseconds}, "-12 ms"},
      {MediaTime(), {.style = Style::Milliseconds}, "+0 ms"},
      {MediaTime::fromUnits(-13500), {.style = Style::Milliseconds}, "-1 ms"},
  };
  for (const auto& c : cases) EXPECT_EQ(timeText(c.time, c.form), c.text) << c.time.units() << " units";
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
