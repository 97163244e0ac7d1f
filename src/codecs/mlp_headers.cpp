#include "codecs/mlp_headers.h"

#include <algorithm>

#include "base/bit_reader.h"

namespace kx {
namespace {

// 48 or 44.1 kHz, doubled up to four times; 0xF marks no rate.
constexpr std::uint32_t kLargestRateShift = 2;
constexpr std::uint16_t kMajorSyncSignature = 0xB752;

// The major sync's last two bytes: a CRC-16 (polynomial 0x2D, most
// significant bit first) of the 24 before, XORed with the two between.
constexpr std::size_t kChecksumAt = 26;
bool checksumHolds(std::span<const std::uint8_t> majorSync) {
  if (majorSync.size() < kChecksumAt + 2) return false;
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < kChecksumAt - 2; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ majorSync[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? crc << 1 ^ 0x2D : crc << 1);
  }
  const auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(majorSync[at] << 8 | majorSync[at + 1]); };
  return (crc ^ word(kChecksumAt - 2)) == word(kChecksumAt);
}

}  // namespace

std::uint32_t mlpUnitBytes(std::span<const std::uint8_t, kMlpUnitHeaderBytes> header) {
  return (static_cast<std::uint32_t>(header[0] & 0x0F) << 8 | header[1]) * 2;
}

std::optional<MlpMajorSync> readMlpMajorSync(std::span<const std::uint8_t> unit) {
  BitReader bits(unit);
  bits.skip(32);  // the access unit's header
  const std::uint32_t sync = bits.get(32);
  if (sync != kTrueHdSync && sync != kMlpSync) return std::nullopt;
  MlpMajorSync m;
  m.trueHd = sync == kTrueHdSync;
  if (!m.trueHd) bits.skip(8);  // the two groups' sample sizes
  const std::uint32_t rate = bits.get(4);
  bits.skip(m.trueHd ? 28 : 20);  // the rest of the format info
  if (bits.get(16) != kMajorSyncSignature || !checksumHolds(unit.subspan(std::min<std::size_t>(unit.size(), 4))))
    return std::nullopt;
  bits.skip(48);  // flags, reserved, variable rate and peak data rate
  m.substreams = static_cast<std::uint8_t>(bits.get(4));
  if (rate != 0xF && (rate & 7) <= kLargestRateShift) {
    m.sampleRate = ((rate & 8) != 0 ? 44100u : 48000u) << (rate & 7);
    m.unitSamples = 40u << (rate & 7);
  }
  return m;
}

bool mlpUnitChecksOut(std::span<const std::uint8_t> unit, std::uint8_t substreams) {
  if (unit.size() < kMlpUnitHeaderBytes) return false;
  const std::uint32_t unitBytes = mlpUnitBytes(unit.first<kMlpUnitHeaderBytes>());
  // Per substream: extra word(1) no restart(1) check data(1) reserved(1)
  // end(12, in words past the directory), then the extra word if any.
  std::uint8_t parity = unit[0] ^ unit[1] ^ unit[2] ^ unit[3];
  std::size_t at = kMlpUnitHeaderBytes;
  std::uint32_t lastEnd = 0;
  for (int substream = 0; substream < substreams; ++substream) {
    if (at + 2 > unit.size()) return false;
    const bool extraWord = (unit[at] & 0x80) != 0;
    const bool noRestart = (unit[at] & 0x40) != 0;
    const std::uint32_t end = (static_cast<std::uint32_t>(unit[at] & 0x0F) << 8 | unit[at + 1]) * 2;
    const std::size_t next = at + (extraWord ? 4 : 2);
    if (!noRestart || end < lastEnd || next > unit.size()) return false;
    for (; at < next; ++at) parity ^= unit[at];
    lastEnd = end;
  }
  return ((parity >> 4 ^ parity) & 0x0F) == 0x0F && at + lastEnd <= unitBytes;
}

}  // namespace kx
