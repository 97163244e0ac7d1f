#pragma once
#include <string>

#include "base/media_time.h"

namespace kx {

// How timeText() writes a time. Every form rounds from the exact time, once.
struct TimeForm {
  enum class Style {
    Clock,         // [-]H:MM:SS[.fff]
    Seconds,       // [-]S[.fff] s
    Milliseconds,  // +N ms, -N ms: a signed whole count
  };
  enum class Rounding {
    Nearest,     // halves away from zero
    TowardZero,  // a clock that shows the time a moment has reached
  };
  Style style = Style::Clock;
  int hourDigits = 1;  // at least, with Clock
  int decimals = 0;    // digits of the second's fraction, 0 to 9
  Rounding rounding = Rounding::Nearest;
};

// A time as text: timeText(t) is "2:05:24", timeText(t, {.decimals = 3})
// "2:05:23.877", timeText(t, {.style = TimeForm::Style::Milliseconds}) "+90 ms".
std::string timeText(MediaTime time, TimeForm form = {});

// A duration written as a time of day: H:MM:SS, hours without a leading zero
// and wrapping at 24, the fraction of a second dropped. For the wall clock
// of a pass (elapsed, remaining); a media time goes through timeText().
std::string clockText(double seconds);

// Remaining-time estimate of the passes: elapsed x size / position - elapsed
// + 1 second.
double remainingSeconds(double elapsedSeconds, long long size, long long position);

// Whole Mbytes of 1,048,576 bytes, rounded down.
long long wholeMbytes(long long bytes);

}  // namespace kx
