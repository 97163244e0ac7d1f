#pragma once
#include <functional>

#include "model/program_state.h"

namespace kx {

// Cancel: during a demux or rebuild pass the user is asked first
// ("Are you sure to stop demuxing?"); `confirm` returns true for Yes. The
// run's work outside its thread is held while the question is open.
void requestCancel(ProgramState& state, const std::function<bool()>& confirm);

inline constexpr const char* kCancelQuestion = "Are you sure to stop demuxing?";
inline constexpr const char* kMatroskaCancelQuestion = "Stop making the Matroska file?";

}  // namespace kx
