#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disc/disc_titles.h"
#include "model/log_sink.h"

namespace kx {

// Where a disc's playlist and EVO files lie.
struct DiscLocation {
  std::string root;                    // the folder holding HVDVD_TS and ADV_OBJ, with a trailing separator
  std::string playlist;                // the playlist file
  std::string evoFolder;               // HVDVD_TS with a trailing separator; empty when there is none
  std::vector<std::string> playlists;  // the VPLST*.XPL names beside the playlist, sorted
};

// A disc given as its folder, as its HVDVD_TS or ADV_OBJ folder, or as a
// playlist file; `playlistNumber` picks VPLST<NNN>.XPL in a disc folder,
// which else gives its highest-numbered playlist, the one a player boots.
// Throws kx::Error naming the path and what is missing.
DiscLocation locateDisc(const std::string& path, std::optional<int> playlistNumber);

// True when `path` is a folder or a playlist (.XPL) file: a disc rather than
// an EVO file.
bool isDiscPath(const std::string& path);

struct Disc {
  DiscLocation location;
  PlaylistTitles playlist;
};

// The disc's titles, each clip with the path of its EVO (the time map's stem
// + ".EVO", its case ignored when the exact name is not there). A disc
// folder without `playlistNumber` gives those of its highest-numbered
// playlist with a title that plays a clip, the others passed over with a
// log line. Throws kx::Error when the playlist can not be read or holds no
// title.
Disc openDisc(const std::string& path, std::optional<int> playlistNumber, LogSink& log);

// The name in `names` that is `wanted`, else one that differs from it only
// in the case of ASCII letters; nullopt when none.
std::optional<std::string> nameIgnoringCase(const std::vector<std::string>& names, std::string_view wanted);

}  // namespace kx
