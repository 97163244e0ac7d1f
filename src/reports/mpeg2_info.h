#pragma once
#include <cstdint>
#include <span>

#include "model/log_sink.h"

namespace kx {

// Describes the first header it meets in one payload run.
void reportMpeg2(std::span<const std::uint8_t> run, std::uint32_t pts, LogSink& log);

}  // namespace kx
