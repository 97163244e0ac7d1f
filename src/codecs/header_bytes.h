#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kx {

// The first bytes of a header that may be cut short, the rest zero: for a
// reader that wants only the fields whose bytes are there (a size from the
// first bytes of a sequence header, a report that prints each field as its
// bytes come).
template <std::size_t Size>
std::array<std::uint8_t, Size> headerBytes(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, Size> header{};
  std::copy_n(bytes.begin(), std::min(Size, bytes.size()), header.begin());
  return header;
}

}  // namespace kx
