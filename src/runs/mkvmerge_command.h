#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/media_time.h"
#include "playlist/track_flags.h"

namespace kx {

// One elementary stream of a track, from one part of the source.
struct TrackPiece {
  std::string file;
  MediaTime sync;  // whole milliseconds: the first piece's delay; an appended piece's gap after the one before
};

// One track of the Matroska file: its pieces in part order, each appended
// to the one before.
struct MatroskaTrack {
  std::vector<TrackPiece> pieces;
  std::string language;  // ISO 639-1, empty when unknown
  std::string name;
  bool isDefault = false;
  // Stored without mkvmerge's zlib: PGS, which hardware players expect so
  // and which zlib makes slow to mux.
  bool uncompressed = false;
  TrackFlags flags;  // each one set is written; the rest are left to mkvmerge
};

struct MatroskaJob {
  std::string output;
  std::string title;     // empty: none
  std::string chapters;  // chapters file, empty: none
  std::vector<MatroskaTrack> tracks;
};

// mkvmerge's options for the job, progress in its --gui-mode form. Each
// piece after a track's first is appended with "+", with its own sync. The
// paths must be absolute, so that none reads as an option.
std::vector<std::string> mkvmergeOptions(const MatroskaJob& job);

// The options as mkvmerge's JSON option file (`mkvmerge @FILE`), which
// mkvmerge reads as they stand: a value that begins with "@" is not taken
// for another option file there.
std::string mkvmergeOptionFile(const MatroskaJob& job);

// Whether mkvmerge takes `value` for one of the options it looks for
// wherever they stand ("--help", "-v"...), even as the value of another.
bool readAsMkvmergeOption(std::string_view value);

// One line of mkvmerge's --gui-mode output, or of what it says before it
// knows that mode ("Error: ..."). An empty warning or error is Other.
struct MkvmergeLine {
  enum class Kind { Progress, Warning, Error, Other } kind = Kind::Other;
  int percent = 0;   // 0 to 100
  std::string text;  // of a warning or an error
};
MkvmergeLine parseMkvmergeLine(std::string_view line);

}  // namespace kx
