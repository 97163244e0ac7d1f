#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "playlist/playlist_title.h"
#include "playlist/title_clip.h"

namespace kx {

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
