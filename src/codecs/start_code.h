#pragma once
// The one start-code finder of the codec layer. MPEG-2, VC-1 and H.264 all
// open their headers and pictures with 00 00 01 xx; a code may be cut by a
// packet or a buffer edge, so the finder carries the last four bytes it saw
// from one run to the next.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kx {

// Four bytes read as a number, the last in the low byte: whether they are
// a start code 00 00 01 xx, and whether the last three are its prefix
// 00 00 01, so that the next byte is a code byte.
constexpr bool isStartCode(std::uint32_t lastFour) { return (lastFour & 0xFFFFFF00u) == 0x00000100u; }
constexpr bool endsWithPrefix(std::uint32_t lastFour) { return (lastFour & 0x00FFFFFFu) == 0x00000001u; }

// The last four bytes seen, as a number: 0x000001xx right after a start
// code whose code byte is xx.
class StartCodeState {
 public:
  static constexpr std::uint32_t kNothingSeen = 0xFFFFFFFF;

  StartCodeState() = default;
  // As if `recent` were the last four bytes seen: 0 for a reader that takes
  // the first bytes of a run as following zeros, so that 00 01 xx there
  // completes a code.
  constexpr explicit StartCodeState(std::uint32_t recent) : recent_(recent) {}

  // Whether the bytes seen so far end with a start code, and its code byte;
  // whether they end with its prefix.
  bool atCode() const { return isStartCode(recent_); }
  std::uint8_t code() const { return static_cast<std::uint8_t>(recent_); }
  bool atPrefix() const { return endsWithPrefix(recent_); }
  std::uint32_t recent() const { return recent_; }
  void reset() { recent_ = kNothingSeen; }

  // Looks for the next start code in `bytes`, as if they followed the bytes
  // seen before. Returns the offset just past its code byte, with atCode()
  // true; or bytes.size() when the run holds no whole code further on, with
  // the state holding its last bytes, so that a code cut at the run's end is
  // found in the next run. (A code whose code byte is the run's last byte
  // returns bytes.size() with atCode() true.)
  std::size_t find(std::span<const std::uint8_t> bytes);

  // Takes one byte, for a reader that looks at every byte (the header
  // reports count header bytes down); whether it ends a start code.
  bool push(std::uint8_t byte) {
    recent_ = recent_ << 8 | byte;
    return atCode();
  }

 private:
  std::uint32_t recent_ = kNothingSeen;
};

}  // namespace kx
