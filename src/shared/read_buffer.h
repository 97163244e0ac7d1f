#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kx {

inline constexpr std::size_t kReadBufferSize = 262144;  // 256 KiB

// The block every pass reads into; payload is handed on in place.
using ReadBuffer = std::array<std::uint8_t, kReadBufferSize>;

}  // namespace kx
