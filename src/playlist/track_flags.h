#pragma once
#include <string_view>

namespace kx {

// What a track is for, as Matroska flags it.
struct TrackFlags {
  bool forcedDisplay = false;
  bool hearingImpaired = false;
  bool visualImpaired = false;
  bool commentary = false;
  bool operator==(const TrackFlags&) const = default;
};

// Each flag with its words: in a title's listing, as a key of the titles'
// JSON, and as mkvmerge's option that sets it.
struct TrackFlagNames {
  bool TrackFlags::*member;
  std::string_view word;
  std::string_view jsonKey;
  std::string_view mkvmergeOption;
};
inline constexpr TrackFlagNames kTrackFlagNames[] = {
    {&TrackFlags::forcedDisplay, "forced", "forced", "--forced-display-flag"},
    {&TrackFlags::hearingImpaired, "hearing impaired", "hearingImpaired", "--hearing-impaired-flag"},
    {&TrackFlags::visualImpaired, "visually impaired", "visuallyImpaired", "--visual-impaired-flag"},
    {&TrackFlags::commentary, "commentary", "commentary", "--commentary-flag"},
};

// What a playlist's language code says of its track beyond the language:
// the flags, and words for a purpose Matroska has no flag for, which go in
// the track's name ("large characters"; empty when there are none).
struct TrackPurpose {
  TrackFlags flags;
  std::string_view nameWords;
};

// From the code extension of `langcode` ("en:09": the two hex digits after
// the colon, either case) of an audio or a subtitle track; a subtitle track
// marked forced is shown forced whatever its extension.
TrackPurpose audioPurpose(std::string_view langcode);
TrackPurpose subtitlePurpose(std::string_view langcode, bool forced);

}  // namespace kx
