#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "playlist/playlist_title.h"

namespace kx {

// An Audio or Subtitle element of a clip: the title's track (what the user
// sees) and the stream of the EVO that plays it, which may differ from clip
// to clip.
struct ClipStream {
  int track = 0;
  int streamNumber = 1;
  std::string description;
  std::string langcode;  // on the element itself; the navigation list's wins
};

// A primary audio/video clip: a time range of one EVO placed on the title's
// timeline. Times in nanoseconds at the playlist's clock.
struct TitleClip {
  std::string src;  // the time map's URI as the playlist writes it
  std::string stem;  // the time map's name less ".MAP": the EVO's name less ".EVO"
  std::string evoPath;  // empty when the EVO is not on disk
  std::int64_t titleBeginNs = 0;
  std::int64_t titleEndNs = 0;  // exclusive
  std::int64_t clipBeginNs = 0;  // where the clip starts inside its EVO
  bool seamless = false;
  bool hasVideo = false;
  std::vector<ClipStream> audio;
  std::vector<ClipStream> subtitles;

  std::int64_t durationNs() const { return titleEndNs - titleBeginNs; }
};

// A track of the title's navigation list: the language of a track number.
struct NavigationTrack {
  int track = 0;
  std::string langcode;  // "en:01": ISO 639-1 letters and a code extension
  std::string description;
  bool forced = false;
};

struct DiscTitle {
  int number = 0;
  std::string id;
  std::string displayName;
  std::int64_t durationNs = 0;
  std::vector<TitleClip> clips;
  std::vector<NavigationTrack> audioTracks;
  std::vector<NavigationTrack> subtitleTracks;
  std::vector<ChapterMark> chapters;
  // Why the title can not be extracted as one file (an angle block, a clip
  // lacking a track of the first, a clip time that is no time); empty when
  // it can. A missing EVO is told by its clip.
  std::string refusal;

  bool hasVideo() const;
  bool anyEvoMissing() const;
  // displayName, else id, else "Title_NN".
  std::string name() const;
};

struct PlaylistTitles {
  std::string timeBase;  // "60fps" or "50fps"
  bool hasFirstPlayTitle = false;
  std::vector<DiscTitle> titles;
};

// The longest title with video; titles.size() when none has video.
std::size_t mainTitleIndex(const std::vector<DiscTitle>& titles);

// A track of the title as the user sees it: the first clip's element of
// that track number, with the language the navigation list gives it.
struct TitleTrack {
  int track = 0;
  std::string language;  // ISO 639-1, lower case; empty when unknown
  std::string description;
  bool forced = false;
};

std::vector<TitleTrack> audioTracksOf(const DiscTitle& title);
std::vector<TitleTrack> subtitleTracksOf(const DiscTitle& title);

}  // namespace kx
