#include "codecs/mlp_headers.h"

#include "base/bit_reader.h"

namespace kx {
namespace {

// 48 or 44.1 kHz, doubled up to four times; 0xF marks no rate.
constexpr std::uint32_t kLargestRateShift = 2;
constexpr std::uint16_t kMajorSyncSignature = 0xB752;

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
  if (bits.get(16) != kMajorSyncSignature) return std::nullopt;
  bits.skip(48);  // flags, reserved, variable rate and peak data rate
  m.substreams = static_cast<std::uint8_t>(bits.get(4));
  if (rate != 0xF && (rate & 7) <= kLargestRateShift) {
    m.sampleRate = ((rate & 8) != 0 ? 44100u : 48000u) << (rate & 7);
    m.unitSamples = 40u << (rate & 7);
  }
  return m;
}

bool mlpParityHolds(std::span<const std::uint8_t> unit, std::uint8_t substreams) {
  // The unit's header, then per substream two bytes, or four when the
  // first of them has its top bit set.
  std::uint8_t parity = 0;
  std::size_t at = 0;
  for (int substream = -1; substream < substreams; ++substream) {
    const bool wide = substream < 0 || (at < unit.size() && (unit[at] & 0x80) != 0);
    const std::size_t end = at + (wide ? 4 : 2);
    if (end > unit.size()) return false;
    for (; at < end; ++at) parity ^= unit[at];
  }
  return ((parity >> 4 ^ parity) & 0x0F) == 0x0F;
}

}  // namespace kx
