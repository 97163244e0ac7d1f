#pragma once
#include "runs/rebuild_pack.h"
#include "base/files.h"
#include "model/run_context.h"

namespace kx {

// One pass over source from its current position to its end, or until
// Cancel, appending the kept packs to `output`.
void copyKeptPacks(RunContext ctx, Renumbering& renumbering, OutputFile& output);

}  // namespace kx
