#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/media_time.h"

namespace kx {

// The clock of every HH:MM:SS:FF in a playlist, from its title set's
// timeBase. On disc "60fps" is the NTSC field rate, so a count lasts
// 1001/60000 s; a "50fps" count lasts 1/50 s.
enum class PlaylistRate { Fps60, Fps50 };

// "60fps" / "50fps" -> rate; anything else: nullopt (the caller logs and refuses).
std::optional<PlaylistRate> playlistRate(std::string_view timeBase);

// "HH:MM:SS:FF" at that rate -> the time from the start of the title,
// exact; nullopt for text that is not such a time (one or
// two digits a field, minutes and seconds below 60, FF below the rate).
std::optional<MediaTime> playlistTime(std::string_view text, PlaylistRate rate);

}  // namespace kx
