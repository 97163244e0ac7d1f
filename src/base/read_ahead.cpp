#include "base/read_ahead.h"

#include <algorithm>
#include <utility>

#include "base/spin_wait.h"
#include "base/thread_placement.h"

namespace kx {

ReadAhead::ReadAhead(ReadAtFn readAt, std::int64_t start, std::int64_t bytes)
    : readAt_(std::move(readAt)), start_(start), bytes_(bytes) {
  for (auto& block : blocks_) block = std::make_unique<ReadBuffer>();
  worker_ = startBesideCaller([this] { work(); });
}

ReadAhead::~ReadAhead() {
  quit_.store(true, std::memory_order_release);
  taken_.fetch_add(1, std::memory_order_acq_rel);  // the change that wakes a sleeping worker
  wakeAll(taken_);
  worker_.join();
}

std::int64_t ReadAhead::blockSize(std::uint64_t n) const {
  return std::clamp<std::int64_t>(bytes_ - static_cast<std::int64_t>(n * kReadBufferSize), 0, kReadBufferSize);
}

std::uint64_t ReadAhead::blockOfWorker(std::uint64_t j) { return j + j / 2 + 1; }  // blocks 1, 2, 4, 5, 7, ...

std::size_t ReadAhead::take(std::unique_ptr<ReadBuffer>& block) {
  if (ended_) return 0;
  returnBorrowed(block);
  const std::uint64_t n = next_++;
  const std::int64_t wanted = blockSize(n);
  const std::size_t length = n % 3 == 0 ? readAt_(block->data(), static_cast<std::size_t>(wanted),
                                                  start_ + static_cast<std::int64_t>(n * kReadBufferSize))
                                        : takeFromWorker(block);
  // After a short block the file has ended, whatever a later read found.
  ended_ = static_cast<std::int64_t>(length) < wanted;
  return length;
}

// The worker's buffer goes back to its slot and the caller's own comes back
// to it. A buffer that changed sides would be read into by one core while
// the other core's cache still holds its bytes: each read would first have
// to take every line of it from the other core, which costs about as much
// as the copy itself.
void ReadAhead::returnBorrowed(std::unique_ptr<ReadBuffer>& block) {
  if (!borrowing_) return;
  borrowing_ = false;
  const std::uint64_t j = taken_.load(std::memory_order_relaxed);
  block.swap(blocks_[j % kDepth]);
  taken_.store(j + 1, std::memory_order_release);
  wakeAll(taken_);
}

std::size_t ReadAhead::takeFromWorker(std::unique_ptr<ReadBuffer>& block) {
  const std::uint64_t j = taken_.load(std::memory_order_relaxed);
  await(produced_, [this, j] { return produced_.load(std::memory_order_acquire) > j; });
  const std::size_t slot = j % kDepth;
  const std::size_t length = lengths_[slot];
  // Only the worker's last block can be empty; error_ is settled by then.
  if (length == 0 && error_) std::rethrow_exception(error_);
  // Lent until the next take(): the slot keeps the caller's own buffer meanwhile.
  block.swap(blocks_[slot]);
  borrowing_ = true;
  return length;
}

void ReadAhead::work() {
  for (std::uint64_t j = 0;; ++j) {
    const std::uint64_t n = blockOfWorker(j);
    const std::int64_t wanted = blockSize(n);
    if (wanted == 0) return;
    await(taken_, [this, j] {
      return quit_.load(std::memory_order_acquire) || j < taken_.load(std::memory_order_acquire) + kDepth;
    });
    if (quit_.load(std::memory_order_acquire)) return;
    const std::size_t slot = j % kDepth;
    bool last = false;
    try {
      lengths_[slot] = readAt_(blocks_[slot]->data(), static_cast<std::size_t>(wanted),
                               start_ + static_cast<std::int64_t>(n * kReadBufferSize));
      last = static_cast<std::int64_t>(lengths_[slot]) < wanted;  // the file ended early
    } catch (...) {
      error_ = std::current_exception();
      lengths_[slot] = 0;
      last = true;
    }
    produced_.store(j + 1, std::memory_order_release);
    wakeAll(produced_);
    if (last) return;
  }
}

}  // namespace kx
