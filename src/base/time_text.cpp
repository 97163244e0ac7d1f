#include "base/time_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kx {

namespace {

constexpr long long kPowersOfTen[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000,
                                      1'000'000'000};

// `units` (not negative) in steps of 10^-decimals s. The fraction of the
// second alone is scaled, so that 9 decimals stay inside 64 bits.
long long stepsOf(std::int64_t units, long long perSecond, TimeForm::Rounding rounding) {
  constexpr std::int64_t kSecond = MediaTime::kUnitsPerSecond;
  const std::int64_t scaled = units % kSecond * perSecond;
  const std::int64_t fraction =
      rounding == TimeForm::Rounding::Nearest ? (scaled + kSecond / 2) / kSecond : scaled / kSecond;
  return units / kSecond * perSecond + fraction;
}

}  // namespace

std::string timeText(MediaTime time, TimeForm form) {
  using Style = TimeForm::Style;
  const int decimals = form.style == Style::Milliseconds ? 3 : form.decimals;
  const long long perSecond = kPowersOfTen[decimals];
  const long long steps = stepsOf(std::abs(time.units()), perSecond, form.rounding);
  const char* sign = time.units() < 0 ? "-" : form.style == Style::Milliseconds ? "+" : "";
  const long long seconds = steps / perSecond;
  char text[64];
  int at = 0;
  if (form.style == Style::Milliseconds)
    at = std::snprintf(text, sizeof text, "%s%lld", sign, steps);
  else if (form.style == Style::Seconds)
    at = std::snprintf(text, sizeof text, "%s%lld", sign, seconds);
  else
    at = std::snprintf(text, sizeof text, "%s%0*lld:%02lld:%02lld", sign, form.hourDigits, seconds / 3600,
                       seconds / 60 % 60, seconds % 60);
  if (decimals > 0 && form.style != Style::Milliseconds)
    at += std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at), ".%0*lld", decimals, steps % perSecond);
  if (form.style != Style::Clock)
    std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at), form.style == Style::Seconds ? " s" : " ms");
  return text;
}

std::string clockText(double seconds) {
  if (!(seconds > 0)) seconds = 0;  // also catches NaN
  const auto whole = static_cast<long long>(std::fmod(std::floor(seconds), 86400.0));
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

double remainingSeconds(double elapsedSeconds, long long size, long long position) {
  if (position <= 0) return 1;
  return elapsedSeconds * static_cast<double>(size) / static_cast<double>(position) - elapsedSeconds + 1;
}

long long wholeMbytes(long long bytes) { return bytes / 1048576; }

}  // namespace kx
