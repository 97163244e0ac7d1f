/*
 * Turns the paths in the source and playlist fields into folders and names in the shared state,
 * and sets dialogs and buttons to match. EVOadj and XPLadj each derive the other side's folder
 * when their own ends in the expected disc folder. A dropped file's path goes into its field
 * first, because both functions read it back from there.
 */
#include "shared/source_selection.h"

#include "shared/paths.h"

namespace kx {

namespace {
constexpr std::string_view kPlaylistName = "VPLST000.XPL";

std::string folderNamed(std::string_view name) { return std::string(name) + kPathSeparator; }

// Compares case-sensitively; the size test comes first because the subtraction would wrap for a
// shorter text.
bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}
}  // namespace

void EVOadj(RunContext ctx) {
  auto& s = ctx.state;
  auto& w = ctx.window;
  const std::string source = w.editText(Edit::EvoFile);
  w.setButtonEnabled(Button::Check, !source.empty());
  s.EvoFileName = fileNamePart(source);
  // Cuts four characters, whatever they are: "FILM_1.EVO" gives "FILM_1", while a name of four or
  // fewer gives an empty base.
  s.EvoBaseName = s.EvoFileName.size() > 4 ? s.EvoFileName.substr(0, s.EvoFileName.size() - 4) : std::string();
  s.EvoDir = folderPart(source);
  w.setSourceDialogFolder(s.EvoDir);
  w.setEditText(Edit::XplFile, kPlaylistName);

  // HD DVD layout: video objects in HVDVD_TS, the playlist in the sibling ADV_OBJ.
  const std::string videoFolder = folderNamed("HVDVD_TS");
  if (endsWith(s.EvoDir, videoFolder)) {
    // Swaps only the last folder: "disc/HVDVD_TS/" becomes "disc/ADV_OBJ/".
    s.XplDir = s.EvoDir.substr(0, s.EvoDir.size() - videoFolder.size()) + folderNamed("ADV_OBJ");
    w.setPlaylistDialogFolder(s.XplDir);
    s.XplFileName = kPlaylistName;
    w.setPlaylistDialogFileName(kPlaylistName);
    w.setEditText(Edit::XplFile, s.XplDir + s.XplFileName);
  }
  w.setButtonEnabled(Button::ReadXpl, !s.XplFileName.empty());
}

void XPLadj(RunContext ctx) {
  auto& s = ctx.state;
  auto& w = ctx.window;
  const std::string playlist = w.editText(Edit::XplFile);
  s.XplFileName = fileNamePart(playlist);
  s.XplDir = folderPart(playlist);
  w.setButtonEnabled(Button::ReadXpl, !s.XplFileName.empty());
  const std::string playlistFolder = folderNamed("ADV_OBJ");
  if (endsWith(s.XplDir, playlistFolder)) {
    // Only the folder follows the playlist; the source field and EvoFileName stay as they were.
    s.EvoDir = s.XplDir.substr(0, s.XplDir.size() - playlistFolder.size()) + folderNamed("HVDVD_TS");
    w.setSourceDialogFolder(s.EvoDir);
  }
}

void takeDroppedFile(RunContext ctx, const std::string& path) {
  const std::string extension = upperAscii(extensionPart(path));
  if (extension == ".EVO" || extension == ".VOB") {
    ctx.window.setEditText(Edit::EvoFile, path);
    EVOadj(ctx);
  } else if (extension == ".XPL") {
    ctx.window.setEditText(Edit::XplFile, path);
    XPLadj(ctx);
  }
}

bool isFirstPart(const std::string& evoFileName) { return endsWith(evoFileName, "_1.EVO"); }

std::string secondPartPath(const std::string& sourcePath) {
  // Five characters cover "1.EVO", so the underscore stays: "FILM_1.EVO" becomes "FILM_2.EVO".
  return (sourcePath.size() >= 5 ? sourcePath.substr(0, sourcePath.size() - 5) : std::string()) + "2.EVO";
}

std::string outputBase(const std::string& workdir, const std::string& baseName) {
  return withTrailingSeparator(workdir) + baseName;
}

}  // namespace kx
