/*
 * Puts an LPCM stream's format into words for the log: the detail line carries the format text
 * when the packed header is usable, and the header's fault text when it is not.
 */
#include "audio/lpcm_header.h"

namespace kx {

std::string lpcmFormatText(const LpcmFormat& format) {
  return std::to_string(format.bits) + " bits, " + std::to_string(format.rate) + " Hz, " +
         std::to_string(format.channels) + (format.channels == 1 ? " channel" : " channels");
}

void reportLpcm(std::uint32_t headerBytes, std::int32_t streamNumber, LogSink& log) {
  const LpcmHeader header = readLpcmHeader(headerBytes);
  log.log("   Stream " + std::to_string(streamNumber) + " is LPCM, " +
          (header.usable() ? lpcmFormatText(header.format) : std::string(header.fault)));
}

}  // namespace kx
