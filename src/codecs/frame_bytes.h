#pragma once
// The bytes of the frames a splitter gives, on a position that counts every
// byte of the stream. A frame that lies whole in the run being fed is lent
// from that run; one that began in an earlier run is gathered, with the
// bytes kept from the runs before, in a buffer that lives as long as the
// splitter. Whatever was lent stays valid until the next run begins.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kx {

class FrameBytes {
 public:
  // The next run of the stream, following the bytes fed before.
  void beginRun(std::span<const std::uint8_t> run);
  // The stream's bytes [begin, end): `begin` no earlier than what endRun()
  // kept, `end` no later than the run's end.
  std::span<const std::uint8_t> bytes(std::uint64_t begin, std::uint64_t end);
  // The run is done with: the bytes from `from` on are kept for the runs after.
  void endRun(std::uint64_t from);

  std::uint64_t runStart() const { return runStart_; }
  std::uint64_t runEnd() const { return runStart_ + run_.size(); }

 private:
  std::vector<std::uint8_t>& kept() { return buffers_[live_]; }

  // Two buffers: when a gathered frame has been lent, the bytes kept for
  // the next run go to the other one, so that the lent frame is not moved.
  std::array<std::vector<std::uint8_t>, 2> buffers_;
  std::size_t live_ = 0;
  std::uint64_t keptStart_ = 0;  // the position of the kept bytes' first
  std::uint64_t runStart_ = 0;
  std::span<const std::uint8_t> run_;
  std::size_t runCopied_ = 0;  // how much of the run follows the kept bytes in their buffer
  bool lent_ = false;          // a frame was lent from the buffer during this run
};

}  // namespace kx
