/*
 * Decodes the opening fields of an AC-3 or E-AC-3 sync frame into one Ac3Header. readAc3Header
 * steps over the sync word without comparing it, so the caller tests atAc3Sync first, and then
 * picks the syntax by bsid. Both readers start just past the sync word and must take the fields in
 * bitstream order. A reserved rate or size code becomes 0 instead of an error, and valid() is what
 * turns such a header down.
 */
#include "codecs/ac3_headers.h"

#include <array>

#include "base/bit_reader.h"

namespace kx {
namespace {

constexpr std::array<std::uint32_t, 4> kSampleRates = {48000, 44100, 32000, 0};
// By frmsizecod / 2 (A/52 Table 5.18).
constexpr std::array<std::uint32_t, 19> kAc3BitRates = {32000,  40000,  48000,  56000,  64000,  80000,  96000,
                                                        112000, 128000, 160000, 192000, 224000, 256000, 320000,
                                                        384000, 448000, 512000, 576000, 640000};
constexpr std::array<std::uint32_t, 4> kEac3Blocks = {1, 2, 3, 6};
constexpr std::array<std::uint32_t, 8> kAcmodChannels = {2, 1, 2, 3, 3, 4, 4, 5};

// A frame of 1536 samples at the nominal rate, in bytes; at 44.1 kHz the odd
// code of each pair carries one word more (A/52 Table 5.18).
constexpr std::uint32_t ac3FrameBytes(std::uint32_t frmsizecod, std::uint32_t fscod) {
  const std::uint32_t kbps = kAc3BitRates[frmsizecod / 2] / 1000;
  // Counted in 16-bit words, hence the doubling below: code 37 at 44.1 kHz gives 640 * 320 / 147 =
  // 1393 words, plus 1 for the odd code, so 2788 bytes.
  const std::array<std::uint32_t, 3> words = {kbps * 2, kbps * 320 / 147 + (frmsizecod & 1), kbps * 3};
  return words[fscod] * 2;
}
static_assert(ac3FrameBytes(37, 1) == 2788 && ac3FrameBytes(10, 1) == 348 && ac3FrameBytes(30, 0) == 1792);

Ac3Header readAc3(BitReader& bits) {
  Ac3Header h;
  bits.skip(16);  // crc1
  const std::uint32_t fscod = bits.get(2);
  const std::uint32_t frmsizecod = bits.get(6);
  h.sampleRate = kSampleRates[fscod];
  h.bitRate = frmsizecod / 2 < kAc3BitRates.size() ? kAc3BitRates[frmsizecod / 2] : 0;
  // Keeps both lookups in range: 37 / 2 = 18 is the last bit rate, and a nonzero sample rate means
  // fscod is below 3.
  if (h.sampleRate != 0 && frmsizecod <= 37) h.frameBytes = ac3FrameBytes(frmsizecod, fscod);
  h.bsid = static_cast<std::uint8_t>(bits.get(5));
  h.bsmod = static_cast<std::uint8_t>(bits.get(3));
  h.acmod = static_cast<std::uint8_t>(bits.get(3));
  if ((h.acmod & 1) != 0 && h.acmod != 1) bits.skip(2);  // cmixlev
  if ((h.acmod & 4) != 0) bits.skip(2);                  // surmixlev
  if (h.acmod == 2) bits.skip(2);                        // dsurmod
  h.lfeOn = bits.get(1) != 0;
  return h;
}

Ac3Header readEac3(BitReader& bits) {
  Ac3Header h;
  h.eac3 = true;
  h.streamType = static_cast<Ac3StreamType>(bits.get(2));
  h.substreamId = static_cast<std::uint8_t>(bits.get(3));
  h.frameBytes = (bits.get(11) + 1) * 2;
  h.sampleRate = kSampleRates[bits.get(2)];
  h.blocks = kEac3Blocks[bits.get(2)];
  h.acmod = static_cast<std::uint8_t>(bits.get(3));
  h.lfeOn = bits.get(1) != 0;
  h.bsid = static_cast<std::uint8_t>(bits.get(5));
  // samples() is at least 256 here, so the division is defined: 1792 bytes at 48000 Hz in 6 blocks
  // give 1792 * 8 * 48000 / 1536 = 448000.
  h.bitRate = static_cast<std::uint32_t>(std::uint64_t{h.frameBytes} * 8 * h.sampleRate / h.samples());
  return h;
}

}  // namespace

Ac3Header readAc3Header(std::span<const std::uint8_t> bytes) {
  BitReader bits(bytes);
  bits.skip(16);  // the sync word
  // bsid sits 24 bits past the sync word in both syntaxes.
  BitReader ahead = bits;
  ahead.skip(24);
  const std::uint32_t bsid = ahead.get(5);
  // A bsid above 16 also takes the AC-3 path, and valid() then refuses it.
  return bsid >= 11 && bsid <= 16 ? readEac3(bits) : readAc3(bits);
}

std::uint32_t Ac3Header::channels() const { return kAcmodChannels[acmod] + (lfeOn ? 1 : 0); }

bool Ac3Header::valid() const {
  return bsid <= 16 && sampleRate != 0 && frameBytes >= kAc3HeaderBytes && streamType != Ac3StreamType::Reserved;
}

}  // namespace kx
