#include "base/time_text.h"

#include <cmath>
#include <cstdio>

namespace kx {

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
