/*
 * Turns a path into a disc's playlist, EVO folder and titles. openDisc() has locateDisc() tell a
 * folder from a playlist file, reads the playlist and then gives each clip the path of its EVO.
 * Names are matched against folder listings, so the paths built carry the spelling on disk. A
 * missing playlist throws, while a missing EVO only leaves its clip's path empty.
 */
#include "disc/disc_folder.h"

#include <algorithm>
#include <cstdio>

#include "base/error.h"
#include "base/files.h"
#include "base/paths.h"
#include "disc/title_reader.h"

namespace kx {

namespace {

constexpr std::string_view kEvoFolder = "HVDVD_TS";
constexpr std::string_view kPlaylistFolder = "ADV_OBJ";

std::string quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

// `name` inside `folder` (which ends with a separator) as a folder with a
// trailing separator; empty when there is none.
std::string childFolder(const std::string& folder, std::string_view name) {
  const std::optional<std::string> found = nameIgnoringCase(namesInFolder(folder), name);
  return found && folderExists(folder + *found) ? withTrailingSeparator(folder + *found) : std::string();
}

std::string playlistName(int number) {
  // Number 5 gives VPLST005.XPL, 12 characters and the terminator; snprintf cuts whatever would
  // pass the buffer's end.
  char name[16];
  std::snprintf(name, sizeof name, "VPLST%03d.XPL", number);
  return name;
}

bool isPlaylistName(std::string_view name) {
  const std::string upper = upperAscii(name);
  // Twelve characters leave just three for the number, so among names of one case the text order
  // of playlistsIn() is the number order.
  return upper.size() == 12 && upper.starts_with("VPLST") && upper.ends_with(".XPL");
}

std::vector<std::string> playlistsIn(const std::string& folder) {
  std::vector<std::string> names;
  for (std::string& name : namesInFolder(folder))
    if (isPlaylistName(name)) names.push_back(std::move(name));
  std::sort(names.begin(), names.end());
  return names;
}

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

DiscLocation locateInFolder(const std::string& folder, std::optional<int> playlistNumber) {
  DiscLocation at;
  // The last part of the path is compared, so `folder` must come without trailing separators, as
  // locateDisc() passes it. Given X/ADV_OBJ or X/HVDVD_TS, the root is X, and both folders are
  // then looked up from there.
  const std::string name = upperAscii(fileNamePart(folder));
  at.root = name == kEvoFolder || name == kPlaylistFolder ? folderPart(folder) : withTrailingSeparator(folder);
  at.evoFolder = childFolder(at.root, kEvoFolder);
  const std::string playlists = childFolder(at.root, kPlaylistFolder);
  // Only the playlist folder is required: without HVDVD_TS, evoFolder stays empty and the titles
  // can still be read.
  if (playlists.empty())
    throw Error("No playlist in " + quoted(at.root) + ": it has no " + std::string(kPlaylistFolder) +
                " folder (Kestrix reads the titles of Advanced Content discs)");
  at.playlists = playlistsIn(playlists);
  // A player boots the highest-numbered playlist.
  const std::string wanted =
      playlistNumber || at.playlists.empty() ? playlistName(playlistNumber.value_or(0)) : at.playlists.back();
  // In a folder without playlists `wanted` is the number asked for or VPLST000.XPL, so this lookup
  // fails and the message has a name to show.
  const std::optional<std::string> found = nameIgnoringCase(at.playlists, wanted);
  if (!found)
    throw Error("No playlist " + quoted(playlists + wanted) +
                (at.playlists.empty() ? std::string(": the folder holds no VPLST*.XPL")
                                      : ": the folder holds " + listed(at.playlists)));
  at.playlist = playlists + *found;
  return at;
}

DiscLocation locatePlaylistFile(const std::string& path) {
  DiscLocation at;
  at.playlist = path;
  // Empty when the path is a bare file name: the lookups below then use the current folder, while
  // `root` stays empty.
  const std::string folder = folderPart(path);
  const std::string folderName = upperAscii(fileNamePart(withoutTrailingSeparators(folder)));
  at.root = folderName == kPlaylistFolder ? folderPart(withoutTrailingSeparators(folder)) : folder;
  at.evoFolder = childFolder(at.root.empty() ? "." + std::string(1, kPathSeparator) : at.root, kEvoFolder);
  // A playlist outside an ADV_OBJ folder, with no HVDVD_TS beside it, has its EVO files looked for
  // in its own folder.
  if (at.evoFolder.empty() && folderName != kPlaylistFolder) at.evoFolder = folder;
  at.playlists = playlistsIn(folder.empty() ? "." : folder);
  return at;
}

// `names` is the listing of `evoFolder`, read once by the caller for all clips. The result is
// empty when the folder or stem is empty, or when the name found is not a file.
std::string evoPathOf(const std::string& evoFolder, const std::vector<std::string>& names, const std::string& stem) {
  if (evoFolder.empty() || stem.empty()) return {};
  const std::optional<std::string> found = nameIgnoringCase(names, stem + ".EVO");
  return found && fileExists(evoFolder + *found) ? evoFolder + *found : std::string();
}

// The playlist a disc folder's titles are read from when none is named: the
// highest-numbered one with a title that plays a clip, as on a few discs
// the one a player boots only picks a language and loads another. Those
// passed over are said in the log; when none has such a title, the highest.
PlaylistTitles readChosenPlaylist(DiscLocation& location, LogSink& log) {
  const std::string folder = folderPart(location.playlist);
  for (auto name = location.playlists.rbegin(); name != location.playlists.rend(); ++name) {
    const std::string path = folder + *name;
    try {
      PlaylistTitles titles = readTitlesFile(path, log);
      if (std::any_of(titles.titles.begin(), titles.titles.end(),
                      [](const DiscTitle& t) { return !t.clips.empty(); })) {
        // Changed only on success, so the location names the playlist that the titles came from.
        location.playlist = path;
        return titles;
      }
      log.log(*name + " passed over: none of its titles plays a clip");
    } catch (const Error& e) {
      // An unreadable playlist does not end the search: the next lower one is tried.
      log.log(*name + " passed over: " + e.what());
    }
  }
  // The location still names the highest playlist. It is read again outside the try, so its Error
  // now reaches the caller; if it reads well, its titles are returned though none plays a clip.
  return readTitlesFile(location.playlist, log);
}

}  // namespace

std::optional<std::string> nameIgnoringCase(const std::vector<std::string>& names, std::string_view wanted) {
  // The exact name goes first: where a folder holds both a.evo and A.EVO, the one asked for wins
  // over whichever is listed first.
  if (std::find(names.begin(), names.end(), wanted) != names.end()) return std::string(wanted);
  const std::string upper = upperAscii(wanted);
  for (const std::string& name : names)
    if (upperAscii(name) == upper) return name;
  return std::nullopt;
}

bool isDiscPath(const std::string& path) { return folderExists(path) || upperAscii(extensionPart(path)) == ".XPL"; }

DiscLocation locateDisc(const std::string& path, std::optional<int> playlistNumber) {
  const std::string trimmed = withoutTrailingSeparators(path);
  // Folders are tested first, so a folder whose name ends in .XPL is still taken as a folder.
  if (folderExists(trimmed)) return locateInFolder(trimmed, playlistNumber);
  if (!fileExists(trimmed)) throw Error(quoted(path) + " does not exist");
  if (upperAscii(extensionPart(trimmed)) != ".XPL")
    throw Error(quoted(path) + " is neither a disc folder nor a playlist (.XPL)");
  if (playlistNumber)
    throw Error("--playlist picks a playlist of a disc folder, and " + quoted(path) + " is a playlist already");
  return locatePlaylistFile(trimmed);
}

Disc openDisc(const std::string& path, std::optional<int> playlistNumber, LogSink& log) {
  Disc disc;
  disc.location = locateDisc(path, playlistNumber);
  // Only a folder given without a number leaves the choice open. A named playlist is read as it
  // is, and its errors go straight to the caller.
  const bool chosen = !playlistNumber && folderExists(withoutTrailingSeparators(path));
  disc.playlist = chosen ? readChosenPlaylist(disc.location, log) : readTitlesFile(disc.location.playlist, log);
  if (disc.playlist.titles.empty()) throw Error("The playlist " + quoted(disc.location.playlist) + " holds no title");
  const std::vector<std::string> names =
      disc.location.evoFolder.empty() ? std::vector<std::string>{} : namesInFolder(disc.location.evoFolder);
  const auto findEvos = [&](DiscTitle& title) {
    for (TitleClip& clip : title.clips) clip.evoPath = evoPathOf(disc.location.evoFolder, names, clip.stem);
  };
  for (DiscTitle& title : disc.playlist.titles) findEvos(title);
  // The first play title is held apart from `titles`, so the loop above does not reach it.
  if (disc.playlist.firstPlayTitle) findEvos(*disc.playlist.firstPlayTitle);
  return disc;
}

}  // namespace kx
