#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/media_time.h"

#include "playlist/playlist_title.h"
#include "playlist/title_clip.h"
#include "playlist/track_flags.h"

namespace kx {

// A track of the title's navigation list: the language of a track number.
struct NavigationTrack {
  int track = 0;
  std::string langcode;  // "en:01": ISO 639-1 letters and a code extension
  std::string description;
  bool forced = false;
};

struct DiscTitle {
  int number = 0;  // 0: the first play title
  bool firstPlay = false;
  std::string id;
  std::string displayName;
  MediaTime duration;
  std::vector<TitleClip> clips;
  std::vector<NavigationTrack> audioTracks;
  std::vector<NavigationTrack> subtitleTracks;
  std::vector<ChapterMark> chapters;
  // Why the title can not be extracted as one file (an angle block, clips
  // that overlap, a clip time that is no time); empty when it can. A missing
  // EVO is told by its clip; a clip that lacks a track is a gap in it.
  std::string refusal;

  bool hasVideo() const;
  bool anyEvoMissing() const;
  // displayName, else id, else "First Play" or "Title_NN" (a blank name is
  // none).
  std::string name() const;
};

struct PlaylistTitles {
  std::string timeBase;  // "60fps" or "50fps"
  // What plays once before title 1 (logos, warnings): number 0, no name
  // of its own, no chapters.
  std::optional<DiscTitle> firstPlayTitle;
  std::vector<DiscTitle> titles;
};

// "Title N ("name")", as messages name a title.
std::string titleWords(const DiscTitle& title);

// What `--title all` takes by default: shorter titles are logos, warnings
// and menu loops.
inline constexpr MediaTime kDefaultMinLength = MediaTime::fromSeconds(120);

// Whether "all titles" takes `title`: it plays video and lasts at least
// `minLength`.
bool takenByAll(const DiscTitle& title, MediaTime minLength);

// The longest title with video; titles.size() when none has video.
std::size_t mainTitleIndex(const std::vector<DiscTitle>& titles);

// A track of the title as the user sees it: the element of that track
// number in the first clip that has one, with the language the navigation
// list gives it. A title's tracks are those of all its clips.
struct TitleTrack {
  int track = 0;
  std::string codec;     // the codec label of its attribute item, as Read XPL labels streams
  std::string language;  // ISO 639-1, lower case; empty when unknown
  std::string description;
  // From the language code's extension, and a subtitle track's forced
  // attribute; the navigation list's code wins over the clip's.
  TrackFlags flags;
  std::string_view nameWords;  // what the track is for where no flag says it: "large characters"
};

std::vector<TitleTrack> audioTracksOf(const DiscTitle& title);
std::vector<TitleTrack> subtitleTracksOf(const DiscTitle& title);

}  // namespace kx
