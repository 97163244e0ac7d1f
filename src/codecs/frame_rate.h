#pragma once
#include <cstdint>

#include "base/media_time.h"

namespace kx {

// Frames per second as a fraction: 30000/1001, or 1/32 Hz steps for VC-1's
// explicit rates.
struct FrameRate {
  std::int64_t numerator = 0, denominator = 1;

  MediaTime period() const { return MediaTime::fromPeriods(1, denominator, numerator); }
  bool operator==(const FrameRate&) const = default;
};

}  // namespace kx
