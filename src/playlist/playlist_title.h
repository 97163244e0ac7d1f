#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/log_sink.h"
#include "playlist/playlist_clock.h"
#include "playlist/title_clip.h"
#include "playlist/track_flags.h"

namespace kx {

struct ChapterMark {
  MediaTime time;  // from the start of the title
  std::string name;
};

// What the playlist says about the title that plays a source, beyond the
// labels of Read XPL: its name, languages, descriptions and chapters.
struct PlaylistTitle {
  bool found = false;
  std::string name;                  // the title's displayName
  std::optional<PlaylistRate> rate;  // the title set's timeBase; none when it is neither 60fps nor 50fps
  bool chaptersRefused = false;      // the title has chapters, but counted at a clock that is not known
  // By stream slot (streamNumber - 1): ISO 639-1 code such as "en", or empty.
  std::array<std::string, 16> audioLanguages;
  std::array<std::string, 32> subtitleLanguages;
  std::array<std::string, 16> audioDescriptions;
  std::array<std::string, 32> subtitleDescriptions;
  std::array<TrackFlags, 16> audioFlags{};  // from the language code's extension
  std::array<TrackFlags, 32> subtitleFlags{};
  std::optional<MediaTime> duration;  // titleDuration
  // Its primary clips in playlist order; none when the clock is not known or
  // a clip's times are not.
  std::vector<TitleClip> clips;
  std::vector<ChapterMark> chapters;  // in time order, none past the title's end
};

// Reads the playlist file and takes the title whose lines first mention
// `baseName`, by the rule Read XPL uses. Chapters whose time is not
// HH:MM:SS:FF, and chapters at or past the title's end, are passed over
// with a log line; players drop a chapter that goes back in time, so the
// rest are put in time order. A title set whose timeBase
// is not known gives no chapters at all, with a log line. Throws kx::Error
// when the file can not be read.
PlaylistTitle readPlaylistTitle(const std::string& path, const std::string& baseName, LogSink& log);

// The same over tag lines as the tag scanner cuts them.
PlaylistTitle titleFromTagLines(std::span<const std::string> lines, const std::string& baseName, LogSink& log);

// "en:00" gives "en": the ISO 639-1 code in front of the code extension,
// lower-cased; empty when it is not two letters ("*:00").
std::string langcodeLanguage(std::string_view langcode);

// Attribute text with the XML entities (&amp; &lt; &gt; &quot; &apos; and
// numeric ones) turned back into characters, numeric ones as UTF-8.
std::string unescapeXml(std::string_view text);

}  // namespace kx
