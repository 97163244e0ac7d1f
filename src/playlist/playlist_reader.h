#pragma once
#include "playlist/xpl_attributes.h"
#include "model/run_context.h"

namespace kx {

// The Read XPL run over the playlist named by eXPLfile: cuts it into tag
// lines, keeps the title that plays the source, labels its streams and shows
// the kept lines in the memo.
void runReadXpl(RunContext ctx);

}  // namespace kx
