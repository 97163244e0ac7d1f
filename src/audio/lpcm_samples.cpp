/*
 * Regroups LPCM sample bytes into little-endian PCM across calls of any length. The constructor
 * fixes the group and block sizes from the format; convert() first completes a block begun by
 * earlier calls, then converts the whole blocks in its input, and keeps the remainder for the next
 * call. Input must therefore arrive in stream order, and one object serves one stream of one
 * format.
 */
#include "audio/lpcm_samples.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace {

// Samples per block as ffmpeg's pcm_dvd decoder counts them.
std::size_t blockSamples(const LpcmFormat& format) {
  if (format.bits == 16) return format.channels;
  if (format.channels == 1 || format.channels == 2 || format.channels == 4) return 4;
  // A block holds whole groups and whole sample frames: six channels give 24 samples, which take
  // 72 bytes at 24 bits or 60 at 20, and become 72 bytes of PCM either way.
  return format.channels == 8 ? 8 : 4u * format.channels;
}

// The largest payload a packet carries, converted with a block held back:
// the PCM buffer is this large from the start.
constexpr std::size_t kLargestRun = 65535 + LpcmSamples::kMaxBlockBytes;

// One group of n samples each.
void convert16(const std::uint8_t* in, std::uint8_t* out) {
  out[0] = in[1];
  out[1] = in[0];
}
void convert24(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  for (std::size_t k = 0; k < n; ++k, out += 3) {
    out[0] = in[2 * n + k];
    out[1] = in[2 * k + 1];
    out[2] = in[2 * k];
  }
}
void convert20(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  for (std::size_t k = 0; k < n; ++k, out += 3) {
    const std::uint8_t low = in[2 * n + k / 2];
    // An even sample's low bits already sit in the upper nibble; an odd one's are shifted up and
    // the cast drops its neighbour's: 0xAB gives 0xA0, then 0xB0.
    out[0] = static_cast<std::uint8_t>(k % 2 == 0 ? low & 0xF0 : low << 4);
    out[1] = in[2 * k + 1];
    out[2] = in[2 * k];
  }
}

}  // namespace

LpcmSamples::LpcmSamples(const LpcmFormat& format)
    : format_(format),
      groupSamples_(format.bits == 16      ? 1
                    : format.channels == 1 ? 2
                                           : 4),
      blockBytes_(blockSamples(format) * format.bits / 8),
      pcmBlockBytes_(blockSamples(format) * pcmSampleBytes()) {
  pcm_.resize(kLargestRun / blockBytes_ * pcmBlockBytes_ + pcmBlockBytes_);
}

void LpcmSamples::convertBlocks(const std::uint8_t* in, std::size_t blocks, std::uint8_t* out) const {
  const std::size_t groups = blocks * (blockBytes_ * 8 / format_.bits) / groupSamples_;
  const std::size_t inGroup = groupSamples_ * format_.bits / 8;
  const std::size_t outGroup = groupSamples_ * pcmSampleBytes();
  for (std::size_t g = 0; g < groups; ++g, in += inGroup, out += outGroup) {
    switch (format_.bits) {
      case 16: convert16(in, out); break;
      case 20: convert20(in, groupSamples_, out); break;
      default: convert24(in, groupSamples_, out); break;
    }
  }
}

std::span<const std::uint8_t> LpcmSamples::convert(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  std::size_t made = 0;
  if (held_ > 0) {
    const std::size_t take = std::min(bytes.size(), blockBytes_ - held_);
    std::memcpy(block_.data() + held_, bytes.data(), take);
    held_ += take;
    bytes = bytes.subspan(take);
    // Still short of a block: the bytes stay in block_ and this call yields no PCM.
    if (held_ < blockBytes_) return {};
    convertBlocks(block_.data(), 1, pcm_.data());
    made = pcmBlockBytes_;
    held_ = 0;
  }
  const std::size_t blocks = bytes.size() / blockBytes_;
  const std::size_t needed = made + blocks * pcmBlockBytes_;
  // Growing keeps the held block's PCM, already at the front.
  if (needed > pcm_.size()) pcm_.resize(needed);  // a run longer than any packet
  convertBlocks(bytes.data(), blocks, pcm_.data() + made);
  made = needed;
  // The remainder is less than a block, so it fits block_: 100 bytes in 72-byte blocks leave 28.
  held_ = bytes.size() - blocks * blockBytes_;
  std::memcpy(block_.data(), bytes.data() + blocks * blockBytes_, held_);
  return {pcm_.data(), made};
}

}  // namespace kx
