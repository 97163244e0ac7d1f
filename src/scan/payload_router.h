#pragma once
#include <cstdint>

#include "scan/pack_scanner.h"
#include "scan/scan_state.h"
#include "shared/run_context.h"

namespace kx {

// Decides what one payload run, in place at ReadBuffer[start .. start + length),
// is for: reports and frame counting in scan mode, output files in demux mode.
void routePayload(std::int32_t start, std::int32_t length, PassMode mode, ScanState& scan, RunContext ctx);

}  // namespace kx
