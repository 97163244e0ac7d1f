/*
 * Records a cancel request; `confirm` runs only while DemuxActive is set.
 */
#include "shared/run_flags.h"

namespace kx {

void bCancelClick(ProgramState& state, const std::function<bool()>& confirm) {
  if (!state.DemuxActive || confirm()) state.CancelRequested = true;
}

}  // namespace kx
