#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/start_code.h"

namespace kx {

// What a header report has just read, byte by byte: whether the bytes end
// a start code, and the last bytes, from which each field is read as its
// last byte comes. A run's first bytes follow zeros, so 00 01 xx there
// completes a code.
class HeaderWindow {
 public:
  static constexpr std::size_t kKept = 16;  // the longest header prefix a report reads

  // Takes the next byte; whether it ends a start code.
  bool push(std::uint8_t byte) {
    std::copy(last_.begin() + 1, last_.end(), last_.begin());
    last_.back() = byte;
    return codes_.push(byte);
  }
  // Whether the bytes end with 00 00 01 `code`.
  bool at(std::uint8_t code) const { return codes_.atCode() && codes_.code() == code; }
  std::uint8_t code() const { return codes_.code(); }

  // The last `count` bytes read as the first bytes of a header, the rest
  // zero: a parser given them reads the fields whose bytes have come.
  template <std::size_t Size>
  std::array<std::uint8_t, Size> header(std::size_t count) const {
    std::array<std::uint8_t, Size> bytes{};
    count = std::min({count, Size, kKept});
    std::copy(last_.end() - static_cast<std::ptrdiff_t>(count), last_.end(), bytes.begin());
    return bytes;
  }

 private:
  StartCodeState codes_{0};
  std::array<std::uint8_t, kKept> last_{};
};

}  // namespace kx
