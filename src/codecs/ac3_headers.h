#pragma once
// The sync frame of Dolby Digital (ATSC A/52) and Dolby Digital Plus (its
// Annex E, E-AC-3): both open with the sync word 0B 77 and tell themselves
// apart by bsid, which sits at the same place in both.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kx {

inline constexpr std::uint16_t kAc3SyncWord = 0x0B77;
// From the sync word to lfeon, the last field read.
inline constexpr std::size_t kAc3HeaderBytes = 7;

// E-AC-3's strmtyp. An AC-3 frame stands alone, as type 2 does.
enum class Ac3StreamType : std::uint8_t { Independent = 0, Dependent = 1, Ac3Convert = 2, Reserved = 3 };

struct Ac3Header {
  bool eac3 = false;  // bsid 11 to 16: Annex E's syntax
  Ac3StreamType streamType = Ac3StreamType::Ac3Convert;
  std::uint8_t substreamId = 0;
  std::uint8_t bsid = 0;
  std::uint8_t bsmod = 0;  // AC-3 only
  std::uint8_t acmod = 0;
  bool lfeOn = false;
  // 0 for fscod 3: reserved in AC-3; in E-AC-3 the reduced rates of
  // fscod2, which no disc carries, are not read.
  std::uint32_t sampleRate = 0;
  // AC-3: frmsizecod's nominal rate, 0 for a code past A/52's table;
  // E-AC-3: the frame's bytes over its length.
  std::uint32_t bitRate = 0;
  std::uint32_t blocks = 6;      // audio blocks of 256 samples (numblkscod)
  std::uint32_t frameBytes = 0;  // 0: a code with no size

  std::uint32_t samples() const { return blocks * 256; }
  std::uint32_t channels() const;
  // Whether a decoder takes the frame: its rate, size and type are known.
  bool valid() const;
};

// The header of the frame whose sync word opens `bytes`; bytes past their
// end read as zeros.
Ac3Header readAc3Header(std::span<const std::uint8_t> bytes);

// Whether `bytes` opens with the sync word.
inline bool atAc3Sync(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && (bytes[0] << 8 | bytes[1]) == kAc3SyncWord;
}

}  // namespace kx
