#include "runs/demux_run.h"

#include "shared/error.h"

namespace kx {

void bDemuxClick(RunContext) { throw Error("Demux is not built yet"); }

}  // namespace kx
