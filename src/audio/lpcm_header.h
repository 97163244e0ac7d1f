#pragma once
#include <cstdint>
#include <string>

#include "model/log_sink.h"

namespace kx {

// What an LPCM stream's samples are, as the header of each of its packets
// says.
struct LpcmFormat {
  std::uint8_t bits = 16;  // 16, 20 or 24
  std::uint32_t rate = 48000;
  std::uint8_t channels = 2;  // 1 to 8

  bool operator==(const LpcmFormat&) const = default;
};

// The three header bytes behind an LPCM sub-stream's first four, first byte
// in bits 23..16:
//
//   byte 0  emphasis(1) mute(1) reserved(1) frame number(5)   -- changes every packet
//   byte 1  quantisation(2) frequency(2) reserved(1) channels - 1(3)
//   byte 2  dynamic range control
//
// Only byte 1 says what the samples are. `fault` names a reserved code,
// which leaves `format` meaningless.
struct LpcmHeader {
  LpcmFormat format;
  const char* fault = nullptr;

  bool usable() const { return fault == nullptr; }
};

LpcmHeader readLpcmHeader(std::uint32_t headerBytes);

// "24 bits, 96000 Hz, 2 channels" or "1 channel".
std::string lpcmFormatText(const LpcmFormat& format);

// Read EVO's detail line of an LPCM stream, from its first packet's header:
// "   Stream 1 is LPCM, 24 bits, 96000 Hz, 2 channels".
void reportLpcm(std::uint32_t headerBytes, std::int32_t streamNumber, LogSink& log);

}  // namespace kx
