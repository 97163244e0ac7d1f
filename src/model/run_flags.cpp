#include "model/run_flags.h"

namespace kx {

void requestCancel(ProgramState& state, const std::function<bool()>& confirm) {
  if (!state.askBeforeCancel) {
    state.cancelRequested = true;
    return;
  }
  // The run waits in the question; what it started outside waits with it,
  // and after Yes stays held until the run ends it.
  if (state.holdOutsideWork) state.holdOutsideWork(true);
  const bool yes = confirm();
  if (yes)
    state.cancelRequested = true;
  else if (state.holdOutsideWork)
    state.holdOutsideWork(false);
}

}  // namespace kx
