#pragma once
#include "shared/run_context.h"

namespace kx {

// React to a new text in eEVOfile / eXPLfile: derive the current folders and
// names, guess the playlist by the HD DVD folder rule, enable the buttons.
void EVOadj(RunContext ctx);
void XPLadj(RunContext ctx);

// Dropped file: ".EVO"/".VOB" become the source, ".XPL" the playlist (the
// extension compared without case); anything else changes nothing.
void takeDroppedFile(RunContext ctx, const std::string& path);

// The two-part feature rule: a first part's name ends in "_1.EVO"; its second
// part is the same path with "2.EVO" in place of the last five characters.
bool isFirstPart(const std::string& evoFileName);
std::string secondPartPath(const std::string& sourcePath);

// OutputBase: output folder (with a separator unless empty or already ending
// in one) followed by the base name.
std::string outputBase(const std::string& workdir, const std::string& baseName);

}  // namespace kx
