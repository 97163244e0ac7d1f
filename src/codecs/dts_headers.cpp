/*
 * Reads the DTS core header and the extension substream header, each from its own sync word on. A
 * reader returns nothing only when the sync word differs; whether the values are usable is left to
 * valid(). The bitstream holds sizes and counts as one less than their value, hence the + 1 on
 * reading.
 */
#include "codecs/dts_headers.h"

#include <array>

#include "base/bit_reader.h"

namespace kx {
namespace {

constexpr std::array<std::uint32_t, 16> kCoreSampleRates = {0,     8000, 16000, 32000, 0,     0,     11025, 22050,
                                                            44100, 0,    0,     12000, 24000, 48000, 0,     0};
constexpr std::array<std::uint32_t, 4> kReferenceClocks = {32000, 44100, 48000, 0};

}  // namespace

std::optional<DtsCoreHeader> readDtsCoreHeader(std::span<const std::uint8_t> bytes) {
  BitReader bits(bytes);
  if (bits.get(32) != kDtsCoreSync) return std::nullopt;
  DtsCoreHeader h;
  h.normalFrame = bits.get(1) != 0;
  h.deficitSamples = static_cast<std::uint8_t>(bits.get(5) + 1);
  bits.skip(1);  // CRC present
  h.pcmBlocks = bits.get(7) + 1;
  h.frameBytes = bits.get(14) + 1;
  h.audioMode = static_cast<std::uint8_t>(bits.get(6));
  h.sampleRate = kCoreSampleRates[bits.get(4)];
  bits.skip(5);  // bit rate
  h.reservedBitSet = bits.get(1) != 0;
  bits.skip(9);  // dynamic range, time stamp, auxiliary data, HDCD, extension type (3) and flag, ASPF
  h.lfe = static_cast<std::uint8_t>(bits.get(2));
  return h;
}

bool DtsCoreHeader::valid() const {
  // The block count must be a multiple of 8, so 16 blocks pass, for 512 samples, and 15 do not.
  return deficitSamples == 32 && pcmBlocks % 8 == 0 && frameBytes >= 96 && audioMode < 16 && sampleRate != 0 &&
         !reservedBitSet && lfe != 3;
}

std::optional<DtsExtensionHeader> readDtsExtensionHeader(std::span<const std::uint8_t> bytes) {
  BitReader bits(bytes);
  if (bits.get(32) != kDtsExtensionSync) return std::nullopt;
  DtsExtensionHeader h;
  bits.skip(8);  // user defined
  h.index = static_cast<std::uint8_t>(bits.get(2));
  // One flag widens both sizes by 4 bits, to 12 and 20, which raises the largest substream from
  // 65536 bytes to 1048576.
  const int wide = static_cast<int>(bits.get(1)) * 4;
  h.headerBytes = bits.get(8 + wide) + 1;
  h.frameBytes = bits.get(16 + wide) + 1;
  if (bits.get(1) != 0) {  // static fields
    h.referenceClock = kReferenceClocks[bits.get(2)];
    // Code 0 gives 512 samples and code 7 gives 4096; a reserved clock leaves the count at 0.
    if (h.referenceClock != 0) h.samples = 512 * (bits.get(3) + 1);
  }
  return h;
}

}  // namespace kx
