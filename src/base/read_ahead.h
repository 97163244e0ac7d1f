#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "base/read_buffer.h"

namespace kx {

// Who reads which block of a pass. (A worker that read every block, a few
// ahead, measured slower for a pass that writes than reading on the caller
// and leaving the second core to its BlockWriter.)
enum class ReadSplit {
  // A ReadAhead's worker reads two blocks of every three and the caller the third: for
  // a pass that reads little more than the pack headers of what it reads.
  // Its own work is small next to the kernel's copy into the buffer, and two
  // cores copy faster than one; the caller also parses every block, so it
  // takes the smaller share of the copying.
  WorkerReadsTwoOfThree,
  // No worker: the caller reads every block. For a pass that reads every
  // payload byte (counting frames) or writes them (a BlockWriter writes on
  // a thread of its own): bytes it read itself are in its own core's cache.
  CallerReadsAll,
};

// Reads a file block by block with the help of a second thread, so that a
// pass over a cached EVO is not bound by one core's copying: the worker
// reads blocks 1, 2, 4, 5, 7, ... a few ahead, the caller blocks 0, 3, 6,
// ... itself (ReadSplit::WorkerReadsTwoOfThree). Blocks change
// hands by swapping buffers: nothing is copied and nothing is allocated
// after the start. Block n starts at start + n * kReadBufferSize.
//
// Each side waits for the other by spinning a little before it sleeps: a
// block takes some 50 µs on either side, while waking a sleeping thread on a
// virtual machine costs about as much again.
class ReadAhead {
 public:
  // Reads up to `count` bytes at `offset` into `into`, fewer only at the end
  // of the file; may throw. Called from both threads at once.
  using ReadAtFn = std::function<std::size_t(std::uint8_t* into, std::size_t count, std::int64_t offset)>;

  // Reads the `bytes` bytes from `start` on.
  ReadAhead(ReadAtFn readAt, std::int64_t start, std::int64_t bytes);
  ~ReadAhead();  // waits for a read in flight
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next block in `block` (a buffer of the worker's, lent until the next
  // take(), or the caller's own, read into in place),
  // and its length: kReadBufferSize but for the last, and 0 after the file
  // ended early. An error of a read is thrown here, where a plain read would
  // have thrown it. Not to be called again after the last block.
  std::size_t take(std::unique_ptr<ReadBuffer>& block);

 private:
  static constexpr std::uint64_t kDepth = 4;
  void work();
  std::int64_t blockSize(std::uint64_t n) const;
  static std::uint64_t blockOfWorker(std::uint64_t j);  // the file block of the worker's j-th read
  std::size_t takeFromWorker(std::unique_ptr<ReadBuffer>& block);
  void returnBorrowed(std::unique_ptr<ReadBuffer>& block);

  ReadAtFn readAt_;
  const std::int64_t start_;
  const std::int64_t bytes_;
  std::array<std::unique_ptr<ReadBuffer>, kDepth> blocks_;
  std::array<std::size_t, kDepth> lengths_{};
  std::exception_ptr error_;  // goes with the last block the worker hands on

  // The worker's reads handed on and given back; slot j % kDepth belongs to
  // the worker while produced_ <= j < taken_ + kDepth.
  std::atomic<std::uint64_t> produced_{0};
  std::atomic<std::uint64_t> taken_{0};
  std::atomic<bool> quit_{false};
  std::uint64_t next_ = 0;  // the caller's next block
  bool ended_ = false;      // the caller's side: a block came back short
  bool borrowing_ = false;  // the caller holds the buffer of slot taken_ % kDepth
  std::thread worker_;      // last, so that it starts after everything it uses
};

}  // namespace kx
