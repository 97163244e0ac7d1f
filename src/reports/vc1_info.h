#pragma once
#include <cstdint>
#include <span>

#include "model/log_sink.h"

namespace kx {

// Describes the first header it meets in one payload run.
void reportVc1(std::span<const std::uint8_t> run, std::uint64_t pts, LogSink& log);

}  // namespace kx
