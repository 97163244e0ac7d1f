#pragma once
#include "model/run_context.h"

namespace kx {

// The Rebuild run: a copy of the source, pack by pack, without the packs of
// unchecked streams, renumbered, with corrected system-header bounds.
void runRebuild(RunContext ctx);

}  // namespace kx
