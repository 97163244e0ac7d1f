#pragma once
#include <string>
#include <vector>

#include "model/run_context.h"

namespace kx {

// What follows the scan of the playlist: finds the first tag line that
// mentions the source's base name, cuts `lines` down to the title holding it
// and fills the tree, the log, the slot tables and the stream boxes from that
// title. Without such a line (or with it on line 0) nothing changes.
void showSourceTitle(RunContext ctx, std::vector<std::string>& lines, const std::string& playlistName);

}  // namespace kx
