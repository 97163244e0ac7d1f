#pragma once
#include "model/program_state.h"
#include "model/window_ops.h"

namespace kx {

// What a run may still be told while it goes on, read at the moment it
// counts: the window lets its events run every 4 MiB, and a click there must
// reach the run. Cancel stops the pass at its next block; unticking "Fast EVO
// checking" lets a scan read past its limit; unticking "Continue with second
// EVO" during the first part ends the run after it. Every other choice is the
// run's taken selection (ProgramState::selection).
class LiveControls {
 public:
  LiveControls(const ProgramState& state, const WindowOps& window) : state_(state), window_(window) {}

  bool cancelRequested() const { return state_.cancelRequested; }
  bool fastCheckStops() const { return window_.optionChecked(OptionBox::FastCheck); }
  bool continueWithSecondPart() const { return window_.optionChecked(OptionBox::Continue); }

 private:
  const ProgramState& state_;
  const WindowOps& window_;
};

// What every run works on: the shared program state and the window.
struct RunContext {
  ProgramState& state;
  WindowOps& window;

  // The one way a run reads a flag that may change while it runs.
  LiveControls live() const { return {state, window}; }
};

}  // namespace kx
