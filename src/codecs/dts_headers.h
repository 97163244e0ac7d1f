#pragma once
// DTS: the core frame (ETSI TS 102 114) and the DTS-HD extension substream
// that follows it, or stands alone in a stream without a core.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kx {

inline constexpr std::uint32_t kDtsCoreSync = 0x7FFE8001;       // 16-bit words, big-endian
inline constexpr std::uint32_t kDtsExtensionSync = 0x64582025;  // SYNCEXTSSH
// Both headers are read as far as their last field used here: the core's
// LFE flag, the extension's frame duration code.
inline constexpr std::size_t kDtsHeaderBytes = 11;

struct DtsCoreHeader {
  bool normalFrame = true;
  std::uint8_t deficitSamples = 32;  // of the last block; a normal frame's is 32
  std::uint32_t pcmBlocks = 0;       // of 32 samples
  std::uint32_t frameBytes = 0;
  std::uint8_t audioMode = 0;
  std::uint32_t sampleRate = 0;  // 0: a reserved code
  bool reservedBitSet = false;
  std::uint8_t lfe = 0;  // 3 is invalid

  std::uint32_t samples() const { return pcmBlocks * 32; }
  // Whether the header is one a decoder takes, as ffmpeg's checks it.
  bool valid() const;
};

struct DtsExtensionHeader {
  std::uint8_t index = 0;  // nExtSSIndex
  std::uint32_t headerBytes = 0;
  std::uint32_t frameBytes = 0;  // the whole substream, its header included
  // From the static fields, when the header has them (0 when not): the
  // frame's length in samples of its reference clock.
  std::uint32_t referenceClock = 0;
  std::uint32_t samples = 0;

  bool valid() const { return headerBytes >= kDtsHeaderBytes - 1 && frameBytes >= headerBytes; }
};

// The header whose sync word opens `bytes`, or nothing when another word
// does; bytes past their end read as zeros.
std::optional<DtsCoreHeader> readDtsCoreHeader(std::span<const std::uint8_t> bytes);
std::optional<DtsExtensionHeader> readDtsExtensionHeader(std::span<const std::uint8_t> bytes);

}  // namespace kx
