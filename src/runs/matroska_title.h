#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disc/disc_titles.h"
#include "model/program_state.h"
#include "model/run_context.h"
#include "playlist/playlist_title.h"
#include "scan/source_parts.h"

namespace kx {

// A title of a disc that the Matroska run makes into one file.
struct MatroskaTitle {
  std::string playlist;  // the playlist it was read from
  DiscTitle title;
};

// Throws kx::Error when no box of the title's tracks is checked: nothing
// would go into the file.
void requireCheckedTrack(const WindowOps& window);

// Labels, enables and checks the stream boxes with the title's tracks, as
// Read XPL does with a source's streams (`streamLabel`: codec, slot,
// description): video0 is its video, audio box k its k-th audio track in
// track order, sub-picture box k its k-th subtitle track. The Matroska run
// of the title takes the tracks whose boxes are checked.
void showTitleTracks(RunContext ctx, const DiscTitle& title);

// Throws kx::Error naming the title and the clip when the title can not be
// made into one file: a refusal of the title reader, a clip whose EVO is
// missing, a clip without video.
void checkTitle(const DiscTitle& title);

// One clip as the run reads it: the bytes of its EVO that play it, and for
// each of the file's outputs the output of the clip's stream that feeds it
// (-1: none), as the clip numbers its streams.
struct ClipPiece {
  SourcePiece piece;
  std::array<int, kOutputCount> streamOutput{};
  MediaTime leadIn;  // pictures read before the clip's first
};

// The pieces of the title's clips in order: a clip that starts inside its
// EVO or ends before its end is cut at EVOBU starts, each cut said in the
// log, as is each track a clip lacks (its output fed by none). Throws kx::Error naming the clip when a track's stream
// has no output or two tracks play one stream, and naming the EVO when the clip's time lies outside it. A Cancel during
// the cut search ends it with cancelRequested set and the pieces cut so far.
std::vector<ClipPiece> planClips(RunContext ctx, const DiscTitle& title);

// The title's name, languages, track descriptions and flags by output slot,
// as the run names the tracks of a source from its playlist title; a
// purpose no flag tells is said in the description.
PlaylistTitle describedTitle(const DiscTitle& title);

// The title's chapters on the Matroska file's clock: a chapter inside clip c
// lies at the clip's first picture (`clipStarts[c]`, where that clip's
// piece starts plus its lead-in; none: the clip is not in the file) plus
// its time into the clip. Chapters past the title's end or in a clip left
// out are passed over with a log line; the rest are in time order.
std::vector<ChapterMark> titleChapters(const DiscTitle& title, std::span<const std::optional<MediaTime>> clipStarts,
                                       LogSink& log);

}  // namespace kx
