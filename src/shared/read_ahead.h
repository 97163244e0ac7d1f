#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "shared/read_buffer.h"

namespace kx {

// Reads a file block by block on a second thread, a few blocks ahead of the
// caller. A pass over a cached EVO spends about as long in the kernel's copy
// into the buffer as in everything else together, so on two cores the copy
// is all but hidden. Blocks change hands by swapping buffers: nothing is
// copied and nothing is allocated after the start.
//
// Each side waits for the other by spinning a little before it sleeps: a
// block takes some 50 µs on either side, while waking a sleeping thread on a
// virtual machine costs about as much again.
class ReadAhead {
 public:
  // Reads up to `count` bytes at the file's position into `into`, fewer only
  // at its end; may throw.
  using ReadFn = std::function<std::size_t(std::uint8_t* into, std::size_t count)>;

  // Starts reading `bytes` bytes from the file's position. Nobody else may
  // read the file until the object is gone.
  ReadAhead(ReadFn read, std::int64_t bytes);
  ~ReadAhead();  // waits for a read in flight
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Waits for the next block, swaps it into `block` and returns its length:
  // kReadBufferSize but for the last, 0 once the file ended early. An error
  // of a read is thrown here, where a plain read would have thrown it. Not
  // to be called again after the last block or a 0.
  std::size_t take(std::unique_ptr<ReadBuffer>& block);

 private:
  static constexpr std::uint64_t kDepth = 4;
  void work();

  ReadFn read_;
  const std::int64_t bytes_;
  std::array<std::unique_ptr<ReadBuffer>, kDepth> blocks_;
  std::array<std::size_t, kDepth> lengths_{};
  std::exception_ptr error_;  // goes with the last block the worker hands on

  // Blocks handed on by the worker and taken by the caller; slot n % kDepth
  // belongs to the worker while produced_ <= n < taken_ + kDepth.
  std::atomic<std::uint64_t> produced_{0};
  std::atomic<std::uint64_t> taken_{0};
  std::atomic<bool> quit_{false};
  std::uint64_t takenHere_ = 0;  // the caller's own count
  std::thread worker_;           // last, so that it starts after everything it uses
};

}  // namespace kx
