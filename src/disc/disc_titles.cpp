#include "disc/disc_titles.h"

#include <algorithm>

namespace kx {

namespace {

std::vector<TitleTrack> tracksOf(const DiscTitle& title, std::vector<ClipStream> TitleClip::*streams,
                                 const std::vector<NavigationTrack>& navigation) {
  std::vector<TitleTrack> tracks;
  if (title.clips.empty()) return tracks;
  for (const ClipStream& s : title.clips.front().*streams) {
    TitleTrack& t = tracks.emplace_back();
    t.track = s.track;
    t.description = s.description;
    t.language = langcodeLanguage(s.langcode);
    const auto listed = std::find_if(navigation.begin(), navigation.end(),
                                     [&](const NavigationTrack& n) { return n.track == s.track; });
    if (listed == navigation.end()) continue;
    if (!langcodeLanguage(listed->langcode).empty()) t.language = langcodeLanguage(listed->langcode);
    t.forced = listed->forced;
    if (t.description.empty()) t.description = listed->description;
  }
  std::stable_sort(tracks.begin(), tracks.end(), [](const TitleTrack& a, const TitleTrack& b) { return a.track < b.track; });
  return tracks;
}

}  // namespace

bool DiscTitle::hasVideo() const {
  return std::any_of(clips.begin(), clips.end(), [](const TitleClip& c) { return c.hasVideo; });
}

bool DiscTitle::anyEvoMissing() const {
  return std::any_of(clips.begin(), clips.end(), [](const TitleClip& c) { return c.evoPath.empty(); });
}

std::string DiscTitle::name() const {
  if (!displayName.empty()) return displayName;
  if (!id.empty()) return id;
  return "Title_" + std::string(number < 10 ? "0" : "") + std::to_string(number);
}

std::size_t mainTitleIndex(const std::vector<DiscTitle>& titles) {
  std::size_t best = titles.size();
  for (std::size_t k = 0; k < titles.size(); ++k)
    if (titles[k].hasVideo() && (best == titles.size() || titles[k].durationNs > titles[best].durationNs)) best = k;
  return best;
}

std::vector<TitleTrack> audioTracksOf(const DiscTitle& title) {
  return tracksOf(title, &TitleClip::audio, title.audioTracks);
}

std::vector<TitleTrack> subtitleTracksOf(const DiscTitle& title) {
  return tracksOf(title, &TitleClip::subtitles, title.subtitleTracks);
}

}  // namespace kx
