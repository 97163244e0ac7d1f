#pragma once
#include <cstdint>

#include "shared/log_sink.h"

namespace kx {

// Describes the first header it meets in one payload run, in place at
// buffer[start .. start + length); a length of 0 or less does nothing.
void reportH264(const std::uint8_t* buffer, std::int32_t start, std::int32_t length, std::uint32_t pts, LogSink& log);

}  // namespace kx
