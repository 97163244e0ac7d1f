#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace kx {

// Reads the fields of a header in the order its syntax writes them: each
// field most significant bit first, fields packed with no regard for byte
// edges. The bytes are borrowed, not copied. Bits past the end read as zero,
// so a reader over cut-off bytes gives wrong values but never reads outside
// them; a caller that cares checks remainingBits() first.
class BitReader {
 public:
  constexpr explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next `count` bits (at most 32) as an unsigned number.
  constexpr std::uint32_t get(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++position_) {
      const std::size_t byte = position_ / 8;
      const unsigned bit = byte < bytes_.size() ? bytes_[byte] >> (7 - position_ % 8) & 1u : 0u;
      value = value << 1 | bit;
    }
    return value;
  }

  constexpr void skip(int count) { position_ += static_cast<std::size_t>(count); }

  constexpr std::size_t remainingBits() const {
    const std::size_t total = bytes_.size() * 8;
    return position_ < total ? total - position_ : 0;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;  // in bits from the first byte
};

}  // namespace kx
