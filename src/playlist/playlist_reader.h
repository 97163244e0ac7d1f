#pragma once
#include "playlist/xpl_attributes.h"
#include "shared/run_context.h"

namespace kx {

// The Read XPL run over the playlist named by eXPLfile: shows every tag as a
// memo line, keeps the title that plays the source and labels its streams.
void runReadXpl(RunContext ctx);

}  // namespace kx
