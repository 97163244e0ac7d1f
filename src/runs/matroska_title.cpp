/*
 * Turns a disc title into what the Matroska run works from: labelled boxes, one source piece per
 * clip, track names and chapter marks. A track's place in the list of its kind is its slot
 * throughout, so showTitleTracks, mapStreams and describedTitle agree on which box, output and
 * name belong together. planClips runs checkTitle first and relies on it for the clips, their EVO
 * paths and their video. titleChapters takes the clips' starts on the file's clock from its
 * caller, so the pieces must have been placed before it is called.
 */
#include "runs/matroska_title.h"

#include <algorithm>

#include "base/error.h"
#include "base/paths.h"
#include "base/time_text.h"
#include "disc/clip_cut.h"
#include "model/boxes.h"
#include "playlist/stream_label.h"

namespace kx {

namespace {

// A title's tracks of one kind: how the title lists them and how each clip
// gives their streams.
struct TrackKind {
  StreamGroup group;
  const char* word;  // in messages
  std::vector<TitleTrack> (*tracksOf)(const DiscTitle&);
  std::vector<ClipStream> TitleClip::*streams;
};

// showTitleTracks and planClips walk this table; describedTitle names its two kinds itself and
// would need its own call for a further one.
constexpr TrackKind kTrackKinds[] = {
    {StreamGroup::Audio, "Audio", audioTracksOf, &TitleClip::audio},
    {StreamGroup::Subpicture, "Subtitle", subtitleTracksOf, &TitleClip::subtitles},
};

// Messages count clips from 1, so k = 0 reads as "clip 1".
std::string clipWords(const DiscTitle& title, std::size_t k) {
  return titleWords(title) + ", clip " + std::to_string(k + 1) + " (" + title.clips[k].stem + ")";
}

// Which output of the clip's streams feeds each of the kind's outputs: the
// title's k-th track is the clip's stream streamNumber, whose slot is
// streamNumber - 1 whatever its format. A track the clip lacks is fed by
// none (-1): the track has a gap there and goes on with the next clip that
// has it.
void mapStreams(const DiscTitle& title, std::size_t k, const TrackKind& kind, ClipPiece& piece, LogSink& log) {
  const std::vector<TitleTrack> tracks = kind.tracksOf(title);
  const std::vector<ClipStream>& streams = title.clips[k].*kind.streams;
  // Tracks past the kind's last output are not mapped, in step with showTitleTracks, which gives
  // them no box.
  const int outputs = std::min<int>(static_cast<int>(tracks.size()), outputCount(kind.group));
  for (int slot = 0; slot < outputs; ++slot) {
    const int track = tracks[static_cast<std::size_t>(slot)].track;
    // Matched by track number, not by position: a clip may list its streams in another order than
    // the title or lack some of them.
    const auto stream =
        std::find_if(streams.begin(), streams.end(), [&](const ClipStream& s) { return s.track == track; });
    const std::string trackWords = std::string(kind.word) + " track " + std::to_string(track);
    if (stream == streams.end()) {
      log.log(clipWords(title, k) + " lacks " + trackWords + ": the track has a gap there.");
      continue;
    }
    // With streamNumber 3 for the title's first track, from is 2 and slot is 0, so the group's
    // first output is fed by its third. A streamNumber of 0 gives -1 and is refused like one past
    // the last output.
    const int from = stream->streamNumber - 1;
    if (from < 0 || from >= outputCount(kind.group))
      throw Error(clipWords(title, k) + ": " + trackWords + " is stream " + std::to_string(stream->streamNumber) +
                  ", and Kestrix demuxes streams 1 to " + std::to_string(outputCount(kind.group)));
    const int fromOutput = firstOutput(kind.group) + from;
    const int output = firstOutput(kind.group) + slot;
    // Looking at the lower slots is enough, as the higher ones are not filled yet: each pair is
    // compared when its higher slot is reached. A slot left at -1 by a gap matches no stream.
    for (int other = firstOutput(kind.group); other < output; ++other)
      if (piece.streamOutput[static_cast<std::size_t>(other)] == fromOutput)
        throw Error(clipWords(title, k) + ": " + trackWords + " and another track both play stream " +
                    std::to_string(stream->streamNumber));
    piece.streamOutput[static_cast<std::size_t>(output)] = fromOutput;
  }
}

void label(WindowOps& window, int box, const std::string& caption, const std::string& hint) {
  window.setBoxEnabled(box, true);
  window.setBoxChecked(box, true);
  window.setBoxCaption(box, caption);
  window.setBoxHint(box, hint);
}

}  // namespace

void requireCheckedTrack(const WindowOps& window) {
  if (!anyBoxDemuxed(window))
    throw Error("No track of the title is checked, so there is nothing to put into a Matroska file.");
}

void showTitleTracks(RunContext ctx, const DiscTitle& title) {
  auto& window = ctx.window;
  // The resets come first because label only turns boxes on: for a title with fewer tracks than
  // the last one shown, nothing further down turns the others off.
  resetStreamBoxes(window);
  ctx.state.resetStreamTables();
  label(window, videoBox(0), "Video", title.name());
  for (const TrackKind& kind : kTrackKinds) {
    const std::vector<TitleTrack> tracks = kind.tracksOf(title);
    for (std::size_t k = 0; k < tracks.size(); ++k) {
      const int slot = static_cast<int>(k);
      if (slot < outputCount(kind.group)) {
        const std::string caption = streamLabel(tracks[k].codec, slot, true, tracks[k].description);
        label(window, groupBox(kind.group, slot), caption, caption);
      } else {
        // Too many tracks are no error: the loop goes on, so each one left out gets its own line.
        window.log(std::string(kind.word) + " track " + std::to_string(tracks[k].track) +
                   " has no box: Kestrix takes " + std::to_string(outputCount(kind.group)) +
                   " tracks of a kind; it is left out.");
      }
    }
  }
}

void checkTitle(const DiscTitle& title) {
  // The order decides which message is given: a refused title reports the refusal even when a
  // clip's EVO is missing too.
  if (!title.refusal.empty()) throw Error(titleWords(title) + " can not be made into one file: " + title.refusal);
  if (title.clips.empty()) throw Error(titleWords(title) + " plays no clip");
  for (std::size_t k = 0; k < title.clips.size(); ++k) {
    const TitleClip& clip = title.clips[k];
    if (clip.evoPath.empty()) throw Error(clipWords(title, k) + ": its EVO \"" + clip.stem + ".EVO\" is missing");
    if (!clip.hasVideo) throw Error(clipWords(title, k) + " has no video");
  }
}

// Piece k belongs to clip k. After a Cancel during a search, the last piece has its path and
// mapping but no cut, so the caller must look at cancelRequested before it uses the pieces.
std::vector<ClipPiece> planClips(RunContext ctx, const DiscTitle& title) {
  checkTitle(title);
  auto& window = ctx.window;
  auto& state = ctx.state;
  std::vector<ClipPiece> pieces;
  // The search reads up to a whole EVO: Cancel ends it at the next block,
  // after the question that the rest of the run asks too.
  state.cancelRequested = false;
  state.askBeforeCancel = true;
  window.setButtonEnabled(Button::Cancel, true);
  // Turns the button off on every way out, also when mapStreams or the search throws.
  struct CancelOff {
    WindowOps& window;
    ~CancelOff() { window.setButtonEnabled(Button::Cancel, false); }
  } cancelOff{window};
  for (std::size_t k = 0; k < title.clips.size() && !state.cancelRequested; ++k) {
    const TitleClip& clip = title.clips[k];
    ClipPiece& piece = pieces.emplace_back();
    piece.piece.path = clip.evoPath;
    piece.streamOutput.fill(-1);
    // Video is not renumbered: each video output takes the clip's output of the same number. The
    // fill must come before this and before mapStreams, or it would wipe what they set.
    for (int slot = 0; slot < kVideoSlotCount; ++slot) piece.streamOutput[static_cast<std::size_t>(slot)] = slot;
    for (const TrackKind& kind : kTrackKinds) mapStreams(title, k, kind, piece, window);
    // A clip that plays its whole EVO needs no search; its byte range and lead-in keep their
    // defaults.
    if (playsWholeEvo(clip.evoPath, clip.clipBegin, clip.duration())) continue;
    const std::string name = fileNamePart(clip.evoPath);
    window.slog("Finding the cut of " + name, 0);
    // The first callback shows the progress and handles window events, which lets a click on
    // Cancel arrive during the search; the second tells the search to stop.
    const ClipCut cut = findClipCut(
        clip.evoPath, clip.clipBegin, clip.duration(),
        [&](std::int64_t at, std::int64_t size) {
          window.slog(std::to_string(wholeMbytes(at)) + "/" + std::to_string(wholeMbytes(size)) + " Mbytes", 1);
          window.processEvents();
        },
        [&] { return ctx.live().cancelRequested(); });
    // Tested before the cut is logged or stored, since a search that was ended early has no result
    // to use.
    if (ctx.live().cancelRequested()) break;
    window.log(cutLogLine(name, cut));
    piece.piece.bytes = SourcePiece::Bytes{cut.beginByte, cut.endByte};
    piece.leadIn = cut.leadIn;
  }
  return pieces;
}

PlaylistTitle describedTitle(const DiscTitle& title) {
  PlaylistTitle described;
  described.found = true;
  described.name = title.name();
  described.duration = title.duration;
  const auto describe = [](const std::vector<TitleTrack>& tracks, const char* word, auto& languages, auto& descriptions,
                           auto& flags) {
    // Bounded by the slots of the described title as well, so tracks beyond them are passed over
    // here without a log line.
    for (std::size_t k = 0; k < tracks.size() && k < languages.size(); ++k) {
      const TitleTrack& track = tracks[k];
      languages[k] = track.language;
      // A track without a description is named by its number, not by its
      // box's caption: a codec and a slot say little in a player's menu.
      descriptions[k] =
          track.description.empty() ? std::string(word) + " track " + std::to_string(track.track) : track.description;
      flags[k] = track.flags;
      // Added to either form of the name: track 2 without a description and with the words "X"
      // becomes "Audio track 2 (X)".
      if (!track.nameWords.empty()) descriptions[k] += " (" + std::string(track.nameWords) + ")";
    }
  };
  describe(audioTracksOf(title), "Audio", described.audioLanguages, described.audioDescriptions, described.audioFlags);
  describe(subtitleTracksOf(title), "Subtitle", described.subtitleLanguages, described.subtitleDescriptions,
           described.subtitleFlags);
  return described;
}

// Needs a title with at least one clip and an entry in clipStarts for each clip, since k indexes
// both.
std::vector<ChapterMark> titleChapters(const DiscTitle& title, std::span<const std::optional<MediaTime>> clipStarts,
                                       LogSink& log) {
  std::vector<ChapterMark> marks;
  for (const ChapterMark& chapter : title.chapters) {
    const std::string words = "Chapter \"" + chapter.name + "\" at " + timeText(chapter.time, {.decimals = 3});
    // A chapter exactly at the title's end is passed over too, as no picture follows it.
    if (chapter.time >= title.duration) {
      log.log(words + " passed over: it is not before the title's end");
      continue;
    }
    // The clip playing at the chapter's time; in a gap between clips, the
    // one after it.
    std::size_t k = 0;
    while (k + 1 < title.clips.size() && chapter.time >= title.clips[k].titleEnd) ++k;
    if (!clipStarts[k]) {
      log.log(words + " passed over: its clip " + title.clips[k].stem + " is not in the file");
      continue;
    }
    // With clips at 0 to 60 s and 62 to 100 s, a chapter at 70 s lies 8 s into the second. One at
    // 61 s falls in the gap and would give -1 s; it is raised to 0 and so marks the second clip's
    // first picture.
    const MediaTime into = std::max(MediaTime(), chapter.time - title.clips[k].titleBegin);
    marks.push_back({*clipStarts[k] + into, chapter.name});
  }
  // Stable, so that chapters that land on the same time, such as two in one gap, keep the title's
  // order.
  std::stable_sort(marks.begin(), marks.end(),
                   [](const ChapterMark& a, const ChapterMark& b) { return a.time < b.time; });
  return marks;
}

}  // namespace kx
