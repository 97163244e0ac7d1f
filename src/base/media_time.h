#pragma once
#include <compare>
#include <cstdint>

namespace kx {

// Time stamps count 90 kHz ticks on a 33-bit clock that wraps about every
// 26.5 hours, and a source may start anywhere on it.
inline constexpr std::uint64_t kPtsWrap = std::uint64_t{1} << 33;
inline constexpr std::int64_t kTicksPerSecond = 90000;

// Ticks from `from` to `to` the shorter way round the clock: within
// plus or minus 2^32. Either stamp may lie beyond 2^33 (a stream's clock
// followed across the wrap); only the difference counts.
constexpr std::int64_t ptsDifference(std::uint64_t from, std::uint64_t to) {
  const std::uint64_t ahead = (to - from) & (kPtsWrap - 1);
  return ahead >= kPtsWrap / 2 ? static_cast<std::int64_t>(ahead) - static_cast<std::int64_t>(kPtsWrap)
                               : static_cast<std::int64_t>(ahead);
}

// A 33-bit stamp as a position on an unwrapped 64-bit clock: the one
// nearest to `nearTo`, a position already on that clock.
constexpr std::int64_t unwrapPts(std::int64_t nearTo, std::uint64_t pts) {
  return nearTo + ptsDifference(static_cast<std::uint64_t>(nearTo), pts);
}

// `value / divisor` to the nearest whole number, halves away from zero;
// `divisor` > 0.
constexpr std::int64_t roundedQuotient(std::int64_t value, std::int64_t divisor) {
  return value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor);
}

// A time or a span on the 27 MHz system clock of MPEG. A 90 kHz stamp is
// 300 units, and a frame of every rate a disc uses (23.976 fps: 1126125
// units, 59.94 fps: 450450) and every count of a playlist's clock
// (1001/60000 s, 1/50 s) is a whole number of them: sums of frames and of
// clips stay exact. A time is rounded once, where it leaves as milliseconds
// for mkvmerge or as nanoseconds for a file, from its absolute value.
class MediaTime {
 public:
  static constexpr std::int64_t kUnitsPerSecond = 27'000'000;
  static constexpr std::int64_t kUnitsPerTick = kUnitsPerSecond / kTicksPerSecond;

  constexpr MediaTime() = default;
  static constexpr MediaTime fromUnits(std::int64_t units) { return MediaTime(units); }
  static constexpr MediaTime fromTicks(std::int64_t ticks) { return MediaTime(ticks * kUnitsPerTick); }
  static constexpr MediaTime fromSeconds(std::int64_t seconds) { return MediaTime(seconds * kUnitsPerSecond); }
  static constexpr MediaTime fromMs(std::int64_t ms) { return MediaTime(ms * (kUnitsPerSecond / 1000)); }
  // Nanoseconds, to the nearest unit (a unit is 37 ns).
  static constexpr MediaTime fromNs(std::int64_t ns) { return MediaTime(roundedQuotient(ns * 27, 1000)); }
  // `count` periods of numerator/denominator seconds: a frame of
  // 1001/24000 s, a playlist count of 1001/60000 s. Exact for the rates of
  // discs; others to the nearest unit.
  static constexpr MediaTime fromPeriods(std::int64_t count, std::int64_t numerator, std::int64_t denominator) {
    return MediaTime(roundedQuotient(count * numerator * kUnitsPerSecond, denominator));
  }

  constexpr std::int64_t units() const { return units_; }
  // To the nearest, halves away from zero.
  constexpr std::int64_t ticks() const { return roundedQuotient(units_, kUnitsPerTick); }
  constexpr std::int64_t ms() const { return roundedQuotient(units_, kUnitsPerSecond / 1000); }
  constexpr std::int64_t ns() const { return roundedQuotient(units_ * 1000, 27); }
  // For comparing with a tool that counts in seconds, never for a sum.
  constexpr double seconds() const { return static_cast<double>(units_) / kUnitsPerSecond; }

  constexpr MediaTime operator+(MediaTime other) const { return MediaTime(units_ + other.units_); }
  constexpr MediaTime operator-(MediaTime other) const { return MediaTime(units_ - other.units_); }
  constexpr MediaTime operator-() const { return MediaTime(-units_); }
  constexpr MediaTime operator*(std::int64_t times) const { return MediaTime(units_ * times); }
  constexpr MediaTime& operator+=(MediaTime other) { return *this = *this + other; }
  constexpr MediaTime& operator-=(MediaTime other) { return *this = *this - other; }
  constexpr auto operator<=>(const MediaTime&) const = default;

 private:
  constexpr explicit MediaTime(std::int64_t units) : units_(units) {}
  std::int64_t units_ = 0;
};

}  // namespace kx
