#include "model/run_flags.h"

namespace kx {

void requestCancel(ProgramState& state, const std::function<bool()>& confirm) {
  if (!state.askBeforeCancel) {
    state.cancelRequested = true;
    return;
  }
  // The run waits in the question; what it started outside waits with it.
  if (state.holdOutsideWork) state.holdOutsideWork(true);
  const bool yes = confirm();
  if (state.holdOutsideWork) state.holdOutsideWork(false);
  if (yes) state.cancelRequested = true;
}

}  // namespace kx
