#pragma once
// The one start-code finder of the codec layer. MPEG-2, VC-1 and H.264 all
// open their headers and pictures with 00 00 01 xx; a code may be cut by a
// packet or a buffer edge, so the finder carries the last four bytes it saw
// from one run to the next.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kx {

// The last four bytes seen, as a number: 0x000001xx right after a start
// code whose code byte is xx.
class StartCodeState {
 public:
  static constexpr std::uint32_t kNothingSeen = 0xFFFFFFFF;

  // Whether the bytes seen so far end with a start code, and its code byte.
  bool atCode() const { return (recent_ & 0xFFFFFF00u) == 0x00000100u; }
  std::uint8_t code() const { return static_cast<std::uint8_t>(recent_); }
  std::uint32_t recent() const { return recent_; }
  void reset() { recent_ = kNothingSeen; }

  // Looks for the next start code in `bytes`, as if they followed the bytes
  // seen before. Returns the offset just past its code byte, with atCode()
  // true; or bytes.size() when the run holds no whole code further on, with
  // the state holding its last bytes, so that a code cut at the run's end is
  // found in the next run. (A code whose code byte is the run's last byte
  // returns bytes.size() with atCode() true.)
  std::size_t find(std::span<const std::uint8_t> bytes);

 private:
  std::uint32_t recent_ = kNothingSeen;
};

}  // namespace kx
