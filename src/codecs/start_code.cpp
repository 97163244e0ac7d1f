#include "codecs/start_code.h"

#include <algorithm>

namespace kx {

// As ffmpeg's avpriv_find_start_code: the first bytes finish a code that
// began in the runs before; after them a code's 01 can only sit where the
// byte looked at is at most 1, so most bytes are passed over three at a time.
std::size_t StartCodeState::find(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  for (; at < 3; ++at) {
    if (at == size) return size;
    const std::uint32_t shifted = recent_ << 8;
    recent_ = shifted | bytes[at];
    if (shifted == 0x00000100u) return at + 1;
  }
  // bytes[at - 1] is the byte looked at, a code's 01 if any.
  while (at < size) {
    if (bytes[at - 1] > 1) {
      at += 3;
    } else if (bytes[at - 2] != 0) {
      at += 2;
    } else if (bytes[at - 3] != 0 || bytes[at - 1] != 1) {
      at += 1;
    } else {
      ++at;  // just past the code byte
      break;
    }
  }
  at = std::min(at, size);
  if (at >= 4)
    recent_ = std::uint32_t{bytes[at - 4]} << 24 | std::uint32_t{bytes[at - 3]} << 16 |
              std::uint32_t{bytes[at - 2]} << 8 | bytes[at - 1];
  return at;
}

}  // namespace kx
