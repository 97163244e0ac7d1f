/*
 * Sets out a disc's titles as text lines, and one title's clips as a single line. titleListing()
 * writes the header and then a block for each title, taking the clip line from clipsText(). To
 * tell a cut clip from a whole one, clipsText() first gathers how far each EVO is played into an
 * EvoEnds map, then hands it to clipsTextWith(), which looks up every clip's EVO there. The title
 * shown must therefore be among those gathered.
 */
#include "disc/title_listing.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/paths.h"
#include "base/time_text.h"
#include "playlist/track_flags.h"

namespace kx {

namespace {

// Starts from the track's own name words and adds a word for each set flag, with ", " only between
// two entries; empty when there is nothing to say.
std::string purposeWords(const TitleTrack& t) {
  std::string words(t.nameWords);
  for (const TrackFlagNames& flag : kTrackFlagNames)
    if (t.flags.*flag.member) words += (words.empty() ? "" : ", ") + std::string(flag.word);
  return words;
}

void addTracks(std::vector<std::string>& lines, const char* label, const std::vector<TitleTrack>& tracks) {
  std::string head = std::string("  ") + label;
  // Pads the label to 13 columns, the width of the heads titleListing() writes itself, so the
  // values line up: "  Audio" has 7 characters and gets 6 spaces.
  head.resize(13, ' ');
  if (tracks.empty()) lines.push_back(head + "none");
  for (const TitleTrack& t : tracks) {
    std::string line = head + std::to_string(t.track) + " " + (t.language.empty() ? "- " : t.language);
    if (!t.description.empty()) line += "  " + t.description;
    if (const std::string words = purposeWords(t); !words.empty()) line += " (" + words + ")";
    lines.push_back(std::move(line));
    // The label stands on the first track's line only; later tracks are indented by the same 13
    // columns.
    head.assign(13, ' ');
  }
}

// How far into each EVO, by its name in capitals (an EVO is found in any
// case), the titles play it: the EVO lasts at least that long.
using EvoEnds = std::map<std::string, MediaTime>;

void addEvoEnds(EvoEnds& ends, const DiscTitle& title) {
  for (const TitleClip& clip : title.clips) {
    // The first clip of an EVO creates its entry and later ones can only raise it: clips playing 0
    // to 10 s and 5 to 20 s of one EVO leave 20 s.
    MediaTime& end = ends[upperAscii(clip.stem)];
    end = std::max(end, clip.clipBegin + clip.duration());
  }
}

// Every clip's EVO must have an entry in evoEnds under its name in capitals, as at() throws for a
// missing key.
std::string clipsTextWith(const DiscTitle& title, const EvoEnds& evoEnds) {
  if (title.clips.empty()) return "none";
  std::string text;
  for (const TitleClip& clip : title.clips) {
    if (!text.empty()) text += " + ";
    text += clip.evoPath.empty() ? clip.stem + ".EVO" : fileNamePart(clip.evoPath);
    const MediaTime end = clip.clipBegin + clip.duration();
    // Where the EVO is played up to 20 s, a clip of 0 to 10 s shows its range and so does one of 5
    // to 20 s, but one of 0 to 20 s does not.
    if (clip.clipBegin != MediaTime() || end < evoEnds.at(upperAscii(clip.stem)))
      text += " [" + timeText(clip.clipBegin, {.decimals = 3}) + "-" + timeText(end, {.decimals = 3}) + "]";
    if (clip.evoPath.empty()) text += " (missing)";
  }
  return text;
}

std::string titleHead(const DiscTitle& title, bool isMain, const PickWords& words) {
  if (title.firstPlay) return "First play title" + words.firstPlay;
  std::string head = "Title " + std::to_string(title.number) + ": " + title.name();
  // The id is added only where the name does not already say it.
  if (!title.id.empty() && title.name() != title.id) head += " (id " + title.id + ")";
  if (isMain) head += ", main title";
  return head;
}

}  // namespace

std::string clipsText(const DiscTitle& title, const PlaylistTitles& playlist) {
  EvoEnds ends;
  if (playlist.firstPlayTitle) addEvoEnds(ends, *playlist.firstPlayTitle);
  for (const DiscTitle& each : playlist.titles) addEvoEnds(ends, each);
  addEvoEnds(ends, title);  // in case it is not one of the playlist's
  return clipsTextWith(title, ends);
}

// An EVO that the title plays once, from its start, shows no range here, as the clip's own end is
// then the furthest known.
std::string clipsText(const DiscTitle& title) {
  EvoEnds ends;
  addEvoEnds(ends, title);
  return clipsTextWith(title, ends);
}

std::vector<std::string> titleListing(const Disc& disc, MediaTime minLength, const PickWords& words) {
  const std::vector<DiscTitle>& titles = disc.playlist.titles;
  const std::size_t main = mainTitleIndex(titles);
  std::vector<std::string> lines;
  std::string others;
  // The playlist in use is reduced to its file name for the comparison, so that it is not listed
  // again among the others: "; also A, B".
  for (const std::string& name : disc.location.playlists)
    if (name != fileNamePart(disc.location.playlist)) others += (others.empty() ? "; also " : ", ") + name;
  lines.push_back("Disc       " + disc.location.root);
  lines.push_back("Playlist   " + disc.location.playlist + " (timeBase " + disc.playlist.timeBase + others + ")");
  lines.push_back("Titles     " + std::to_string(titles.size()) +
                  (main < titles.size() ? ", main title " + std::to_string(titles[main].number) : ", none with video"));
  std::string all;
  for (const DiscTitle& title : titles)
    if (takenByAll(title, minLength)) all += (all.empty() ? "titles " : ", ") + std::to_string(title.number);
  lines.push_back("All        " + (all.empty() ? std::string("none") : all) + words.all + " (with video, at least " +
                  std::to_string(minLength.ms() / 1000) + " s long)");
  // Pointers let the first play title and the numbered ones share one loop without copies.
  std::vector<const DiscTitle*> listed;
  if (disc.playlist.firstPlayTitle) listed.push_back(&*disc.playlist.firstPlayTitle);
  for (const DiscTitle& title : titles) listed.push_back(&title);
  for (const DiscTitle* each : listed) {
    const DiscTitle& title = *each;
    lines.emplace_back();
    // The main title is told by its address, as positions in `listed` shift by one when there is a
    // first play title. This works only while `listed` points at the playlist's own titles.
    lines.push_back(titleHead(title, main < titles.size() && &title == &titles[main], words));
    lines.push_back("  Duration   " + timeText(title.duration));
    lines.push_back("  Clips      " + clipsText(title, disc.playlist));
    lines.push_back("  Chapters   " + std::to_string(title.chapters.size()));
    addTracks(lines, "Audio", audioTracksOf(title));
    addTracks(lines, "Subtitles", subtitleTracksOf(title));
    if (!title.refusal.empty()) lines.push_back("  Refused    " + title.refusal);
  }
  return lines;
}

}  // namespace kx
