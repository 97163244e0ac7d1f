#pragma once
#include "model/run_context.h"

namespace kx {

// The Demux run: one output file per checked stream box, filled by a scan in
// demux mode over the source and its second part.
void runDemux(RunContext ctx);

}  // namespace kx
