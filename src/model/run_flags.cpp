#include "model/run_flags.h"

namespace kx {

void requestCancel(ProgramState& state, const std::function<bool()>& confirm) {
  if (!state.askBeforeCancel || confirm()) state.cancelRequested = true;
}

}  // namespace kx
