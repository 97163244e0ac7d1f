#include "codecs/lpcm_headers.h"

#include <array>

#include "base/bit_reader.h"

namespace kx {

namespace {

// 0 marks a reserved code. Frequency code 2 is 44.1 kHz as ffmpeg, VLC and
// mkvmerge read it; code 3 they read as 32 kHz, a rate no disc player
// takes, so it is held reserved rather than guessed.
constexpr std::array<std::uint8_t, 4> kQuantisationBits = {16, 20, 24, 0};
constexpr std::array<std::uint32_t, 4> kFrequencies = {48000, 96000, 44100, 0};

}  // namespace

LpcmHeader readLpcmHeader(std::uint32_t headerBytes) {
  // quantisation (2), frequency (2), reserved (1), channels less one (3)
  LpcmHeader header;
  header.format.bits = kQuantisationBits[bitsAt(headerBytes, 14, 2)];
  header.format.rate = kFrequencies[bitsAt(headerBytes, 12, 2)];
  header.format.channels = static_cast<std::uint8_t>(bitsAt(headerBytes, 8, 3) + 1);
  if (header.format.bits == 0)
    header.fault = "reserved quantisation";
  else if (header.format.rate == 0)
    header.fault = "reserved sampling frequency";
  return header;
}

std::uint32_t lpcmFrameInstants(const LpcmFormat& format) { return format.rate / 600 & ~3u; }

std::uint32_t lpcmFrameBytes(const LpcmFormat& format) {
  return lpcmFrameInstants(format) * format.channels * format.bits / 8;
}

}  // namespace kx
