#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace kx {

// The `width` bits of `value` that sit `shift` bits above its lowest, for a
// field of a header already read into a number.
constexpr std::uint32_t bitsAt(std::uint32_t value, int shift, int width) {
  return static_cast<std::uint32_t>(value >> shift & ((std::uint64_t{1} << width) - 1));
}

// Reads the fields of a header or a run-length code in the order its syntax
// writes them: each field most significant bit first, fields packed with no
// regard for byte edges. The bytes are borrowed, not copied. Bits past the
// end read as zero, so a reader over cut-off bytes gives wrong values but
// never reads outside them; a caller that cares checks remainingBits() or
// overran().
class BitReader {
 public:
  constexpr explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next `count` bits (at most 32) as an unsigned number. Up to 24 come
  // from one four-byte window: a run-length decoder asks for a few bits
  // millions of times.
  constexpr std::uint32_t get(int count) {
    if (count > 24) {
      const std::uint32_t high = get(count - 16);
      return high << 16 | get(16);
    }
    if (count <= 0) return 0;
    const std::size_t byte = position_ / 8;
    const std::uint32_t window = byteAt(byte) << 24 | byteAt(byte + 1) << 16 | byteAt(byte + 2) << 8 | byteAt(byte + 3);
    const auto shift = static_cast<int>(32 - position_ % 8) - count;
    position_ += static_cast<std::size_t>(count);
    return bitsAt(window, shift, count);
  }

  constexpr void skip(int count) { position_ += static_cast<std::size_t>(count); }
  constexpr void alignToByte() { position_ = (position_ + 7) & ~std::size_t{7}; }

  constexpr std::size_t remainingBits() const {
    const std::size_t total = bytes_.size() * 8;
    return position_ < total ? total - position_ : 0;
  }
  // Whether a read went past the end (and so read zeros).
  constexpr bool overran() const { return position_ > bytes_.size() * 8; }

 private:
  constexpr std::uint32_t byteAt(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0u; }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;  // in bits from the first byte
};

// An Exp-Golomb code as H.264 writes its ue(v) fields: a run of zero bits,
// a one, then as many bits again. A run of 32 zeros or more (damage, or the
// zeros read past the end) gives 0.
constexpr std::uint32_t readUnsignedGolomb(BitReader& reader) {
  int zeros = 0;
  while (reader.get(1) == 0 && zeros < 32) ++zeros;
  return zeros >= 32 ? 0 : (1u << zeros) - 1 + reader.get(zeros);
}

// H.264's se(v): 1, 2, 3, 4 ... read as 1, -1, 2, -2 ...
constexpr std::int32_t readSignedGolomb(BitReader& reader) {
  const std::uint32_t k = readUnsignedGolomb(reader);
  return k & 1 ? static_cast<std::int32_t>((k + 1) / 2) : -static_cast<std::int32_t>(k / 2);
}

}  // namespace kx
