#pragma once
#include <cstdint>
#include <string>

#include "codecs/lpcm_headers.h"
#include "model/log_sink.h"

namespace kx {

// "24 bits, 96000 Hz, 2 channels" or "1 channel".
std::string lpcmFormatText(const LpcmFormat& format);

// Read EVO's detail line of an LPCM stream, from its first packet's header:
// "   Stream 1 is LPCM, 24 bits, 96000 Hz, 2 channels".
void reportLpcm(std::uint32_t headerBytes, std::int32_t streamNumber, LogSink& log);

}  // namespace kx
