/*
 * Answers what a title is called, whether it plays video, which title is longest and which tracks
 * it has. Both track lists go through tracksOf(), which gathers the streams of all clips, and
 * describedTrack(), which joins a stream with its entry in the navigation list. Audio and
 * subtitles differ only in the clip member, list and purpose function passed in.
 */
#include "disc/disc_titles.h"

#include <algorithm>

namespace kx {

namespace {

// Audio or subtitle: what a track's language code and forced attribute say it is for.
using PurposeOf = TrackPurpose (*)(std::string_view langcode, bool forced);

// Fits audioPurpose() to PurposeOf; the forced attribute has no say for audio.
TrackPurpose audioTrackPurpose(std::string_view langcode, bool) { return audioPurpose(langcode); }

TitleTrack describedTrack(const ClipStream& s, const std::vector<NavigationTrack>& navigation, PurposeOf purposeOf) {
  TitleTrack t;
  t.track = s.track;
  t.description = s.description;
  t.codec = s.codec;
  std::string_view langcode = s.langcode;
  bool forced = false;
  const auto listed =
      std::find_if(navigation.begin(), navigation.end(), [&](const NavigationTrack& n) { return n.track == s.track; });
  if (listed != navigation.end()) {
    if (!listed->langcode.empty()) langcode = listed->langcode;
    forced = listed->forced;
    if (t.description.empty()) t.description = listed->description;
  }
  t.language = langcodeLanguage(langcode);
  // When the list's code gives no language the clip's own is tried, but the purpose below still
  // follows the list's code.
  if (t.language.empty() && listed != navigation.end()) t.language = langcodeLanguage(s.langcode);
  const TrackPurpose purpose = purposeOf(langcode, forced);
  t.flags = purpose.flags;
  t.nameWords = purpose.nameWords;
  return t;
}

std::vector<TitleTrack> tracksOf(const DiscTitle& title, std::vector<ClipStream> TitleClip::*streams,
                                 const std::vector<NavigationTrack>& navigation, PurposeOf purposeOf) {
  std::vector<TitleTrack> tracks;
  // The first clip with a track number describes it. Clips with tracks 1, 3 and then 2, 3 gather
  // 1, 3, 2, sorted below to 1, 2, 3, with 3 as the first clip has it.
  for (const TitleClip& clip : title.clips)
    for (const ClipStream& s : clip.*streams)
      if (std::none_of(tracks.begin(), tracks.end(), [&](const TitleTrack& t) { return t.track == s.track; }))
        tracks.push_back(describedTrack(s, navigation, purposeOf));
  std::stable_sort(tracks.begin(), tracks.end(),
                   [](const TitleTrack& a, const TitleTrack& b) { return a.track < b.track; });
  return tracks;
}

}  // namespace

bool DiscTitle::hasVideo() const {
  return std::any_of(clips.begin(), clips.end(), [](const TitleClip& c) { return c.hasVideo; });
}

bool takenByAll(const DiscTitle& title, MediaTime minLength) { return title.hasVideo() && title.duration >= minLength; }

bool DiscTitle::anyEvoMissing() const {
  // True for every title with clips until openDisc() has filled in the paths; false for a title
  // without clips.
  return std::any_of(clips.begin(), clips.end(), [](const TitleClip& c) { return c.evoPath.empty(); });
}

std::string DiscTitle::name() const {
  // A name of only spaces and tabs counts as none; any other is returned untrimmed.
  if (displayName.find_first_not_of(" \t") != std::string::npos) return displayName;
  if (id.find_first_not_of(" \t") != std::string::npos) return id;
  if (firstPlay) return "First Play";
  // Number 7 gives Title_07, 12 gives Title_12.
  return "Title_" + std::string(number < 10 ? "0" : "") + std::to_string(number);
}

std::string titleWords(const DiscTitle& title) {
  return "Title " + std::to_string(title.number) + " (\"" + title.name() + "\")";
}

std::size_t mainTitleIndex(const std::vector<DiscTitle>& titles) {
  // titles.size() stands for none found yet. Only a longer title replaces the best, so of lengths
  // 50, 90, 90 the first 90 wins.
  std::size_t best = titles.size();
  for (std::size_t k = 0; k < titles.size(); ++k)
    if (titles[k].hasVideo() && (best == titles.size() || titles[k].duration > titles[best].duration)) best = k;
  return best;
}

std::vector<TitleTrack> audioTracksOf(const DiscTitle& title) {
  return tracksOf(title, &TitleClip::audio, title.audioTracks, audioTrackPurpose);
}

std::vector<TitleTrack> subtitleTracksOf(const DiscTitle& title) {
  return tracksOf(title, &TitleClip::subtitles, title.subtitleTracks, subtitlePurpose);
}

}  // namespace kx
