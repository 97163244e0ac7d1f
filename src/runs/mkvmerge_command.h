#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/stream_timing.h"

namespace kx {

// One track of the Matroska file: an elementary stream of the first part,
// and of the second part when the feature has one.
struct MatroskaTrack {
  std::string file;
  std::string appended;  // empty: nothing appended
  std::string language;  // ISO 639-1, empty when unknown
  std::string name;
  bool isDefault = false;
  std::int64_t syncMs = 0;
  std::int64_t appendedSyncMs = 0;
};

struct MatroskaJob {
  std::string output;
  std::string title;     // empty: none
  std::string chapters;  // chapters file, empty: none
  std::vector<MatroskaTrack> tracks;
};

// mkvmerge's argument vector (its path first) for the job, progress in its
// --gui-mode form. A second part is appended with "+", with its own sync.
std::vector<std::string> mkvmergeArguments(const std::string& mkvmerge, const MatroskaJob& job);

// Milliseconds from the video's first stamp to the track's, rounded to the
// nearest (90 ticks a millisecond).
std::int64_t delayMs(std::uint64_t trackPts, std::uint64_t videoPts);

// The sync of a track's second part. mkvmerge starts an appended part where
// the same track of the first part ended, so the part must be moved by how
// far that end falls short of the video's end, on top of its own delay.
std::int64_t seamSyncMs(const StreamTiming& video1, const StreamTiming& track1, bool trackIsVideo,
                        const StreamTiming& video2, const StreamTiming& track2);

// "+90 ms", "-12 ms", "+0 ms".
std::string signedMs(std::int64_t ms);

// One line of mkvmerge's --gui-mode output.
struct MkvmergeLine {
  enum class Kind { Progress, Warning, Error, Other } kind = Kind::Other;
  int percent = 0;
  std::string text;  // of a warning or an error
};
MkvmergeLine parseMkvmergeLine(std::string_view line);

}  // namespace kx
