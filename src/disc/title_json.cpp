/*
 * Streams a disc's titles into a JsonWriter as one object, key by key in the order they appear in
 * the text. titlesJson() writes the disc's own fields, then has writeTitle() write the first play
 * title and each numbered one; that in turn writes the clips, tracks and chapters. The writer
 * holds the nesting, so a key() must be followed by one value, object or array, and an open()
 * needs its matching close().
 */
#include "disc/title_json.h"

#include <string_view>

#include "base/json_text.h"
#include "playlist/track_flags.h"

namespace kx {

namespace {

void writeStreams(JsonWriter& j, std::string_view name, const std::vector<ClipStream>& streams) {
  j.key(name);
  j.open('[');
  for (const ClipStream& s : streams) {
    j.open('{');
    j.member("track", s.track);
    j.member("streamNumber", s.streamNumber);
    j.member("description", s.description);
    j.member("langcode", s.langcode);
    j.close('}');
  }
  j.close(']');
}

void writeTracks(JsonWriter& j, std::string_view name, const std::vector<TitleTrack>& tracks) {
  j.key(name);
  j.open('[');
  for (const TitleTrack& t : tracks) {
    j.open('{');
    j.member("track", t.track);
    j.member("language", t.language);
    j.member("description", t.description);
    // The table settles which flags are written, their keys and their order; each flag is read
    // through a pointer to member, so a new row there needs no change here.
    for (const TrackFlagNames& flag : kTrackFlagNames) j.member(flag.jsonKey, t.flags.*flag.member);
    j.close('}');
  }
  j.close(']');
}

void writeClip(JsonWriter& j, const TitleClip& clip) {
  j.open('{');
  j.member("src", clip.src);
  j.key("evo");
  // An empty path marks an EVO that was not found: null here and true in "missing" below, both
  // from the same test.
  if (clip.evoPath.empty())
    j.null();
  else
    j.value(clip.evoPath);
  j.member("missing", clip.evoPath.empty());
  j.member("titleTimeBeginNs", clip.titleBegin.ns());
  j.member("titleTimeEndNs", clip.titleEnd.ns());
  j.member("clipTimeBeginNs", clip.clipBegin.ns());
  j.member("seamless", clip.seamless);
  j.member("video", clip.hasVideo);
  writeStreams(j, "audio", clip.audio);
  writeStreams(j, "subtitles", clip.subtitles);
  j.close('}');
}

// The title alone cannot tell isMain, which depends on the whole list, or inAll, which depends on
// the minimum length, so the caller passes both.
void writeTitle(JsonWriter& j, const DiscTitle& title, bool isMain, bool inAll) {
  j.open('{');
  j.member("number", title.number);
  j.member("id", title.id);
  j.member("displayName", title.displayName);
  j.member("name", title.name());
  j.member("durationNs", title.duration.ns());
  j.member("main", isMain);
  j.member("takenByAll", inAll);
  j.member("refusal", title.refusal);
  j.key("clips");
  j.open('[');
  for (const TitleClip& clip : title.clips) writeClip(j, clip);
  j.close(']');
  writeTracks(j, "audioTracks", audioTracksOf(title));
  writeTracks(j, "subtitleTracks", subtitleTracksOf(title));
  j.key("chapters");
  j.open('[');
  for (const ChapterMark& chapter : title.chapters) {
    j.open('{');
    j.member("timeNs", chapter.time.ns());
    j.member("name", chapter.name);
    j.close('}');
  }
  j.close(']');
  j.close('}');
}

}  // namespace

std::string titlesJson(const Disc& disc, MediaTime minLength) {
  const std::vector<DiscTitle>& titles = disc.playlist.titles;
  // An index equal to titles.size() means no title has video: "mainTitle" is then null and k ==
  // main holds for no title below.
  const std::size_t main = mainTitleIndex(titles);
  JsonWriter j;
  j.open('{');
  j.member("disc", disc.location.root);
  j.member("playlist", disc.location.playlist);
  j.key("playlists");
  j.open('[');
  for (const std::string& name : disc.location.playlists) j.value(name);
  j.close(']');
  j.member("timeBase", disc.playlist.timeBase);
  j.key("firstPlayTitle");
  // The first play title stands outside the numbered list, so it is neither main nor taken by
  // "all".
  if (disc.playlist.firstPlayTitle)
    writeTitle(j, *disc.playlist.firstPlayTitle, false, false);
  else
    j.null();
  j.key("mainTitle");
  if (main < titles.size())
    j.value(titles[main].number);
  else
    j.null();
  j.member("minLengthNs", minLength.ns());
  j.key("titles");
  j.open('[');
  for (std::size_t k = 0; k < titles.size(); ++k) writeTitle(j, titles[k], k == main, takenByAll(titles[k], minLength));
  j.close(']');
  j.close('}');
  return j.take() + "\n";
}

}  // namespace kx
