/*
 * Formats times and sizes for display. timeText() first rounds the magnitude of a time to a whole
 * count of its smallest shown step, and then splits only that integer into fields, so that no
 * field is rounded on its own. The other functions are independent of it and work on plain
 * numbers.
 */
#include "base/time_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kx {

namespace {

constexpr long long kPowersOfTen[] = {1,       10,        100,        1'000,       10'000,
                                      100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

// `units` (not negative) in steps of 10^-decimals s. The fraction of the
// second alone is scaled, so that 9 decimals stay inside 64 bits.
long long stepsOf(std::int64_t units, long long perSecond, TimeForm::Rounding rounding) {
  constexpr std::int64_t kSecond = MediaTime::kUnitsPerSecond;
  const std::int64_t scaled = units % kSecond * perSecond;
  const std::int64_t fraction =
      rounding == TimeForm::Rounding::Nearest ? (scaled + kSecond / 2) / kSecond : scaled / kSecond;
  // A fraction rounded up to a full perSecond carries over here: 59.9996 s with 3 decimals is 59 *
  // 1000 + 1000 = 60000 steps, shown as 0:01:00.000.
  return units / kSecond * perSecond + fraction;
}

// `value` in at least `digits` digits, zeros in front.
std::string padded(long long value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", digits, value);
  return text;
}

}  // namespace

std::string timeText(MediaTime time, TimeForm form) {
  using Style = TimeForm::Style;
  const bool ms = form.style == Style::Milliseconds;
  const int decimals = ms ? 3 : std::clamp(form.decimals, 0, 9);
  const long long perSecond = kPowersOfTen[decimals];
  const long long steps = stepsOf(std::abs(time.units()), perSecond, form.rounding);
  // The sign is taken from the time itself, since the steps hold only its magnitude.
  std::string text = time.units() < 0 ? "-" : ms ? "+" : "";
  if (ms) return text + std::to_string(steps) + " ms";
  const long long seconds = steps / perSecond;
  if (form.style == Style::Seconds)
    text += std::to_string(seconds);
  else
    text +=
        padded(seconds / 3600, form.hourDigits) + ":" + padded(seconds / 60 % 60, 2) + ":" + padded(seconds % 60, 2);
  if (decimals > 0) text += "." + padded(steps % perSecond, decimals);
  return form.style == Style::Seconds ? text + " s" : text;
}

std::string clockText(double seconds) {
  if (!(seconds > 0)) seconds = 0;  // also catches NaN
  // Wrapping before the conversion keeps a large finite value within the integer's range. 90061 s
  // leaves 3661, shown as 1:01:01.
  const auto whole = static_cast<long long>(std::fmod(std::floor(seconds), 86400.0));
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

// With 10 s elapsed at position 25 of 100 this is 10 * 100 / 25 - 10 + 1 = 31. Before any progress
// there is no rate to go by, and the division has to be avoided.
double remainingSeconds(double elapsedSeconds, long long size, long long position) {
  if (position <= 0) return 1;
  return elapsedSeconds * static_cast<double>(size) / static_cast<double>(position) - elapsedSeconds + 1;
}

long long wholeMbytes(long long bytes) { return bytes / 1048576; }

}  // namespace kx
