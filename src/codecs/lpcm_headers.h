#pragma once
// LPCM as a disc carries it: each packet's header says what the samples
// are, and the samples come in groups (one instant of every channel at 16
// bits, two instants at 20 and 24 bits).
#include <cstdint>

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

// A frame of LPCM as a disc counts them: 1/600 s (80 instants at 48 kHz),
// cut to whole groups of four instants, which are whole blocks of ffmpeg's
// pcm_dvd decoder for every layout.
std::uint32_t lpcmFrameInstants(const LpcmFormat& format);
std::uint32_t lpcmFrameBytes(const LpcmFormat& format);

}  // namespace kx
