#pragma once
#include <cstdint>
#include <vector>

namespace kx {

// Numbers kept in bytes: MPEG headers put the most significant byte first,
// WAV files the least.

// The `count` bytes (at most 8) at `p`, most significant first.
constexpr std::uint64_t readBigEndian(const std::uint8_t* p, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | p[i];
  return value;
}
constexpr std::uint32_t readBe16(const std::uint8_t* p) { return static_cast<std::uint32_t>(readBigEndian(p, 2)); }
constexpr std::uint32_t readBe32(const std::uint8_t* p) { return static_cast<std::uint32_t>(readBigEndian(p, 4)); }

// The same, least significant first.
constexpr std::uint64_t readLittleEndian(const std::uint8_t* p, int count) {
  std::uint64_t value = 0;
  for (int i = count; i-- > 0;) value = value << 8 | p[i];
  return value;
}

// The low `count` bytes of `value` to `p`, in either order.
constexpr void writeBigEndian(std::uint8_t* p, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * (count - 1 - i)));
}
constexpr void writeLittleEndian(std::uint8_t* p, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The low `count` bytes of `value` behind `out`, in either order.
inline void appendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int count) {
  for (int i = count; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace kx
