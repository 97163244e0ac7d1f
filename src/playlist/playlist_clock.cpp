/*
 * Turns a playlist's timeBase text and its HH:MM:SS:FF times into exact times. playlistRate picks
 * the rate, and playlistTime uses that rate's table row both to bound the last field and to scale
 * the count. Both answer bad input with nullopt and log nothing.
 */
#include "playlist/playlist_clock.h"

#include <array>

#include "base/media_time.h"

namespace kx {

namespace {

// A count lasts numerator/denominator s.
struct RateFacts {
  PlaylistRate rate;
  std::string_view timeBase;
  std::int64_t countsPerSecond;
  std::int64_t numerator;
  std::int64_t denominator;
};

constexpr std::array<RateFacts, 2> kRates = {{
    {PlaylistRate::Fps60, "60fps", 60, 1001, 60000},
    {PlaylistRate::Fps50, "50fps", 50, 1, 50},
}};

static_assert(kRates[0].rate == PlaylistRate::Fps60 && kRates[1].rate == PlaylistRate::Fps50,
              "kRates is indexed by PlaylistRate");

constexpr const RateFacts& factsOf(PlaylistRate rate) { return kRates[static_cast<std::size_t>(rate)]; }

}  // namespace

std::optional<PlaylistRate> playlistRate(std::string_view timeBase) {
  for (const RateFacts& r : kRates)
    if (r.timeBase == timeBase) return r.rate;
  return std::nullopt;
}

std::optional<MediaTime> playlistTime(std::string_view text, PlaylistRate rate) {
  std::int64_t fields[4] = {};
  std::size_t pos = 0;
  for (int k = 0; k < 4; ++k) {
    const std::size_t end = k < 3 ? text.find(':', pos) : text.size();
    // The last field runs to the end of the text, so a fifth field makes it too long or leaves a
    // colon among its digits.
    if (end == std::string_view::npos || end == pos || end - pos > 2) return std::nullopt;
    for (std::size_t i = pos; i < end; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      fields[k] = fields[k] * 10 + (text[i] - '0');
    }
    pos = end + 1;
  }
  const RateFacts& r = factsOf(rate);
  if (fields[1] > 59 || fields[2] > 59 || fields[3] >= r.countsPerSecond) return std::nullopt;
  // At most 100 hours of counts: far inside 64 bits once scaled.
  const std::int64_t counts = ((fields[0] * 60 + fields[1]) * 60 + fields[2]) * r.countsPerSecond + fields[3];
  // At 60fps "00:01:00:30" is 3630 counts, 3630 * 1001 / 60000 = 60.5605 s.
  return MediaTime::fromPeriods(counts, r.numerator, r.denominator);
}

}  // namespace kx
