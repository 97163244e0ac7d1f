/*
 * Drives the choice of a source or playlist through the headless session and reads the outcome
 * from the program state and the window. A source in HVDVD_TS leads to the playlist in the sibling
 * ADV_OBJ, and a playlist in ADV_OBJ leads back to HVDVD_TS. Other folders get no such pairing,
 * only the bare playlist name in the edit field.
 */
#include "model/source_selection.h"

#include <gtest/gtest.h>

#include "fixtures/headless_session.h"
#include "fixtures/native_path_text.h"

namespace kx {
namespace {

// Inputs and expected paths both pass through this, so the comparisons hold whatever form the
// platform gives its paths.
std::string native(std::string_view path) { return fixtures::nativePathText(path); }

struct Selection : ::testing::Test, fixtures::HeadlessSession {};

TEST_F(Selection, SourceInAnHdDvdFolderProposesThePlaylist) {
  chooseSource(native("/disc/HVDVD_TS/FEATURE_1.EVO"));
  EXPECT_EQ(state.evoFileName, "FEATURE_1.EVO");
  EXPECT_EQ(state.evoBaseName, "FEATURE_1");
  EXPECT_EQ(state.evoDir, native("/disc/HVDVD_TS/"));
  EXPECT_EQ(state.xplDir, native("/disc/ADV_OBJ/"));
  EXPECT_EQ(state.xplFileName, "VPLST000.XPL");
  EXPECT_EQ(window.editText(Edit::XplFile), native("/disc/ADV_OBJ/VPLST000.XPL"));
  EXPECT_EQ(window.playlistDialogFileName, "VPLST000.XPL");
  EXPECT_TRUE(window.buttonEnabled(Button::Check));
  EXPECT_TRUE(window.buttonEnabled(Button::ReadXpl));
}

TEST_F(Selection, OtherFoldersShowTheBarePlaylistNameOnly) {
  chooseSource(native("/rips/movie.evo"));
  EXPECT_EQ(state.evoBaseName, "movie");
  EXPECT_EQ(window.editText(Edit::XplFile), "VPLST000.XPL");
  // The edit field shows a name while the state holds none: the shown text is only a proposal, and
  // ReadXpl stays disabled.
  EXPECT_EQ(state.xplFileName, "");
  EXPECT_FALSE(window.buttonEnabled(Button::ReadXpl));

  chooseSource(native("/disc/hvdvd_ts/FEATURE_1.EVO"));  // the folder rule is case-sensitive
  EXPECT_EQ(window.editText(Edit::XplFile), "VPLST000.XPL");
}

TEST_F(Selection, AnEmptyChoiceDisablesReadEvo) {
  chooseSource("");
  EXPECT_FALSE(window.buttonEnabled(Button::Check));
  EXPECT_EQ(state.evoBaseName, "");
  EXPECT_EQ(window.editText(Edit::XplFile), "VPLST000.XPL");
}

TEST_F(Selection, PlaylistInAdvObjPointsTheSourceDialogAtHvdvdTs) {
  // The field is filled first because playlistPathChanged is given only the context, not the path.
  window.setEditText(Edit::XplFile, native("/e/ADV_OBJ/VPLST000.XPL"));
  playlistPathChanged(ctx);
  EXPECT_EQ(state.evoDir, native("/e/HVDVD_TS/"));
  EXPECT_EQ(window.sourceDialogFolder, native("/e/HVDVD_TS/"));
  EXPECT_EQ(window.editText(Edit::EvoFile), "");
  EXPECT_TRUE(window.buttonEnabled(Button::ReadXpl));
}

TEST_F(Selection, DropsTakeSourcesAndPlaylistsByExtension) {
  // The unsupported file comes first, while the field is still empty, so that ignoring it can be
  // seen. The later drops show that a new source replaces the old one and that the extension's
  // case does not matter.
  takeDroppedFile(ctx, native("/x/notes.txt"));
  EXPECT_EQ(window.editText(Edit::EvoFile), "");
  takeDroppedFile(ctx, native("/x/a.vob"));
  EXPECT_EQ(window.editText(Edit::EvoFile), native("/x/a.vob"));
  takeDroppedFile(ctx, native("/x/A.Evo"));
  EXPECT_EQ(window.editText(Edit::EvoFile), native("/x/A.Evo"));
  takeDroppedFile(ctx, native("/y/VPLST000.xpl"));
  EXPECT_EQ(state.xplFileName, "VPLST000.xpl");
}

}  // namespace
}  // namespace kx
