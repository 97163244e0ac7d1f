#pragma once
#include <span>
#include <string>

#include "model/window_ops.h"

namespace kx {

// How a Demux or Rebuild run ends when it was cancelled: its files are kept
// as far as they were written, so each that is there is named with its size,
// then "Cancelled.", an empty line, the status bar back to "Ready".
void logRunCancelled(WindowOps& window, std::span<const std::string> files);

}  // namespace kx
