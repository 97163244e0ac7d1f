#pragma once
#include <cstdint>
#include <span>

#include "model/log_sink.h"

namespace kx {

// Describes the first header it meets in one payload run.
void reportEac3(std::span<const std::uint8_t> run, std::int32_t streamNumber, LogSink& log);

}  // namespace kx
