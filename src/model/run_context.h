#pragma once
#include "model/program_state.h"
#include "model/window_ops.h"

namespace kx {

// What every run works on: the shared program state and the window.
struct RunContext {
  ProgramState& state;
  WindowOps& window;
};

}  // namespace kx
