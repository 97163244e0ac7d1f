/*
 * Keeps the source and playlist paths in step with the window's edits. Each handler reads its own
 * edit, splits the path into folder and name in the program state, and derives the other side's
 * folder when the path ends in the expected HD DVD folder. A dropped file is put into the matching
 * edit and then takes the same way.
 */
#include "model/source_selection.h"

#include "base/paths.h"

namespace kx {

namespace {
constexpr std::string_view kPlaylistName = "VPLST000.XPL";

std::string folderNamed(std::string_view name) { return std::string(name) + kPathSeparator; }

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}
}  // namespace

void sourcePathChanged(RunContext ctx) {
  auto& s = ctx.state;
  auto& w = ctx.window;
  const std::string source = w.editText(Edit::EvoFile);
  w.setButtonEnabled(Button::Check, !source.empty());
  s.evoFileName = fileNamePart(source);
  // Cuts four characters, whatever they are: "MOVIE.EVO" gives "MOVIE", while a name of four
  // characters or fewer gives an empty base name.
  s.evoBaseName = s.evoFileName.size() > 4 ? s.evoFileName.substr(0, s.evoFileName.size() - 4) : std::string();
  s.evoDir = folderPart(source);
  w.setSourceDialogFolder(s.evoDir);
  w.setEditText(Edit::XplFile, kPlaylistName);

  // HD DVD layout: video objects in HVDVD_TS, the playlist in the sibling ADV_OBJ.
  const std::string videoFolder = folderNamed("HVDVD_TS");
  // The comparison heeds case and includes the closing separator, so only a whole folder name at
  // the very end of the path is swapped for its sibling.
  if (endsWith(s.evoDir, videoFolder)) {
    s.xplDir = s.evoDir.substr(0, s.evoDir.size() - videoFolder.size()) + folderNamed("ADV_OBJ");
    w.setPlaylistDialogFolder(s.xplDir);
    s.xplFileName = kPlaylistName;
    w.setPlaylistDialogFileName(kPlaylistName);
    w.setEditText(Edit::XplFile, s.xplDir + s.xplFileName);
  }
  w.setButtonEnabled(Button::ReadXpl, !s.xplFileName.empty());
}

void playlistPathChanged(RunContext ctx) {
  auto& s = ctx.state;
  auto& w = ctx.window;
  const std::string playlist = w.editText(Edit::XplFile);
  s.xplFileName = fileNamePart(playlist);
  s.xplDir = folderPart(playlist);
  w.setButtonEnabled(Button::ReadXpl, !s.xplFileName.empty());
  const std::string playlistFolder = folderNamed("ADV_OBJ");
  if (endsWith(s.xplDir, playlistFolder)) {
    // Only the folder is derived: the source edit and evoFileName stay as they are, since a
    // playlist path names no single video file.
    s.evoDir = s.xplDir.substr(0, s.xplDir.size() - playlistFolder.size()) + folderNamed("HVDVD_TS");
    w.setSourceDialogFolder(s.evoDir);
  }
}

void takeDroppedFile(RunContext ctx, const std::string& path) {
  const std::string extension = upperAscii(extensionPart(path));
  if (extension == ".EVO" || extension == ".VOB") {
    // The edit must be set first, because the handler takes the path from there.
    ctx.window.setEditText(Edit::EvoFile, path);
    sourcePathChanged(ctx);
  } else if (extension == ".XPL") {
    ctx.window.setEditText(Edit::XplFile, path);
    playlistPathChanged(ctx);
  }
}

}  // namespace kx
