#pragma once
#include "model/run_context.h"

namespace kx {

// React to a new text in eEVOfile / eXPLfile: derive the current folders and
// names, guess the playlist by the HD DVD folder rule, enable the buttons.
void sourcePathChanged(RunContext ctx);
void playlistPathChanged(RunContext ctx);

// Dropped file: ".EVO"/".VOB" become the source, ".XPL" the playlist (the
// extension compared without case); anything else changes nothing.
void takeDroppedFile(RunContext ctx, const std::string& path);

}  // namespace kx
