#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/lpcm_header.h"

namespace kx {

// Turns an LPCM stream's sample bytes into little-endian PCM, as a WAV file
// holds it: 16-bit samples as 16 bits, 20- and 24-bit samples as 24 bits
// (20-bit ones in the upper 20).
//
// 16-bit samples are big-endian pairs. 20- and 24-bit samples come in groups
// of four (two for one channel), the channels interleaved: the high 16 bits
// of each, big-endian, then the low bits of each (a byte of 24-bit samples,
// a nibble of 20-bit ones, the earlier sample in the high nibble):
//
//   24 bits, stereo:  L0h L0h R0h R0h L1h L1h R1h R1h  L0l R0l L1l R1l
//   20 bits, stereo:  L0h L0h R0h R0h L1h L1h R1h R1h  (L0 R0) (L1 R1)
//
// Groups and samples run on across packet ends; ffmpeg's pcm_dvd decoder,
// whose samples ours must equal, takes whole blocks of a few sample frames
// and drops an unfinished one at the end, so the conversion does the same.
class LpcmSamples {
 public:
  static constexpr std::size_t kMaxBlockBytes = 84;  // 24 bits, 7 channels: 28 samples

  explicit LpcmSamples(const LpcmFormat& format);

  // The PCM of the whole blocks that `bytes` completes, `bytes` continuing
  // the bytes given before. The view lasts until the next call; nothing is
  // allocated once the first packets have been converted.
  std::span<const std::uint8_t> convert(std::span<const std::uint8_t> bytes);

  // Bytes of an unfinished block, held back for the next call.
  std::size_t heldBytes() const { return held_; }
  std::span<const std::uint8_t> heldBlock() const { return {block_.data(), held_}; }

  // Bytes per sample of the PCM: 2 or 3.
  std::size_t pcmSampleBytes() const { return format_.bits == 16 ? 2 : 3; }

 private:
  void convertBlocks(const std::uint8_t* in, std::size_t blocks, std::uint8_t* out) const;

  LpcmFormat format_;
  std::size_t groupSamples_;
  std::size_t blockBytes_;
  std::size_t pcmBlockBytes_;
  std::array<std::uint8_t, kMaxBlockBytes> block_{};
  std::size_t held_ = 0;
  std::vector<std::uint8_t> pcm_;
};

}  // namespace kx
