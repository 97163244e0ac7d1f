#include "runs/rebuild_run.h"

#include "shared/error.h"

namespace kx {

void bRebuildClick(RunContext) { throw Error("Rebuild is not built yet"); }

}  // namespace kx
