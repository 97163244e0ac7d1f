#pragma once
#include <functional>

#include "shared/program_state.h"

namespace kx {

// bCancelClick: during a demux or rebuild pass the user is asked first
// ("Are you sure to stop demuxing?"); `confirm` returns true for Yes.
void bCancelClick(ProgramState& state, const std::function<bool()>& confirm);

inline constexpr const char* kCancelQuestion = "Are you sure to stop demuxing?";

}  // namespace kx
