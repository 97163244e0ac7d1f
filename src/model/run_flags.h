#pragma once
#include <functional>

#include "model/program_state.h"

namespace kx {

// Cancel: during a demux or rebuild pass the user is asked first
// ("Are you sure to stop demuxing?"); `confirm` returns true for Yes.
void requestCancel(ProgramState& state, const std::function<bool()>& confirm);

inline constexpr const char* kCancelQuestion = "Are you sure to stop demuxing?";

}  // namespace kx
