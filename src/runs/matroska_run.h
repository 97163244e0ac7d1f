#pragma once
#include <functional>
#include <optional>
#include <string>

#include "model/run_context.h"
#include "runs/matroska_title.h"

namespace kx {

struct MatroskaOptions {
  std::string output;        // the Matroska file; empty: the title's name in the output folder
  bool keepStreams = false;  // keep the work folder's streams after success
  // A disc's title to make, its clips in place of the source: its tracks
  // are those whose boxes are checked after showTitleTracks().
  std::optional<MatroskaTitle> title;
  // Asked before any work when the Matroska file is there already: false
  // keeps it and ends the run. None: it is replaced.
  std::function<bool(const std::string& file)> mayReplace{};
};

inline constexpr const char* kMkvmergeMissing =
    "mkvmerge was not found. Install MKVToolNix (mkvmerge) to make Matroska files.";

inline constexpr const char* kMkvHint =
    "Demux the checked streams and join them with mkvmerge into one Matroska file: languages, names and chapters "
    "from the playlist, each track's delay from its time stamps, subtitles as PGS";

// Whether mkvmerge can be run: the Matroska button depends on it.
bool mkvmergeAvailable();

// The Matroska run: demuxes the checked video, Dolby, DTS-HD, MLP, LPCM and
// sub-picture streams of the source (each part of a two-part feature on its
// own) into a work folder, LPCM as WAV, turns the sub-pictures into PGS, and
// joins them with mkvmerge into one Matroska file, with each track's delay
// from its first time stamp, languages, names and chapters from the
// playlist. What of LPCM can not be converted (a reserved code, a part in
// another format) is demuxed beside it. With a title, the same over the title's
// clips in order, each read over the bytes that play it and with its own
// streams for the title's tracks.
void runMatroska(RunContext ctx, const MatroskaOptions& options = {});

}  // namespace kx
