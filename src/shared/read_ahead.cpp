#include "shared/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <utility>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include <immintrin.h>
#define KX_SPIN_PAUSE() _mm_pause()
#else
#define KX_SPIN_PAUSE() std::this_thread::yield()
#endif

namespace kx {

namespace {

// Longer than either side's work on one block, so that a steady pass seldom
// sleeps; short enough that a stalled side costs little.
constexpr auto kSpinTime = std::chrono::microseconds(200);

// Returns once ready() holds; sleeps only on a change of `watched`, which
// the other side makes (and notifies) whenever ready() may have become true.
template <class Ready>
void await(const std::atomic<std::uint64_t>& watched, Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (unsigned spins = 0;; ++spins) {
    if (ready()) return;
    if (spins % 64 == 63 && std::chrono::steady_clock::now() > until) break;
    KX_SPIN_PAUSE();
  }
  for (;;) {
    const std::uint64_t seen = watched.load(std::memory_order_acquire);
    if (ready()) return;
    watched.wait(seen, std::memory_order_acquire);
  }
}

}  // namespace

ReadAhead::ReadAhead(ReadFn read, std::int64_t bytes) : read_(std::move(read)), bytes_(bytes) {
  for (auto& block : blocks_) block = std::make_unique<ReadBuffer>();
  worker_ = std::thread([this] { work(); });
}

ReadAhead::~ReadAhead() {
  quit_.store(true, std::memory_order_release);
  taken_.fetch_add(1, std::memory_order_acq_rel);  // the change that wakes a sleeping worker
  taken_.notify_all();
  worker_.join();
}

std::size_t ReadAhead::take(std::unique_ptr<ReadBuffer>& block) {
  await(produced_, [this] { return produced_.load(std::memory_order_acquire) > takenHere_; });
  const std::size_t slot = takenHere_ % kDepth;
  const std::size_t length = lengths_[slot];
  // Only the worker's last block can be empty; error_ is settled by then.
  if (length == 0 && error_) std::rethrow_exception(error_);
  block.swap(blocks_[slot]);
  taken_.store(++takenHere_, std::memory_order_release);
  taken_.notify_all();
  return length;
}

void ReadAhead::work() {
  std::int64_t left = bytes_;
  for (std::uint64_t n = 0; left > 0; ++n) {
    await(taken_, [this, n] {
      return quit_.load(std::memory_order_acquire) || n < taken_.load(std::memory_order_acquire) + kDepth;
    });
    if (quit_.load(std::memory_order_acquire)) return;
    const std::size_t slot = n % kDepth;
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(left, kReadBufferSize));
    bool last = false;
    try {
      lengths_[slot] = read_(blocks_[slot]->data(), wanted);
      last = lengths_[slot] == 0;  // the file ended early; a short block is followed by this 0
    } catch (...) {
      error_ = std::current_exception();
      lengths_[slot] = 0;
      last = true;
    }
    left -= static_cast<std::int64_t>(lengths_[slot]);
    produced_.store(n + 1, std::memory_order_release);
    produced_.notify_all();
    if (last) return;
  }
}

}  // namespace kx
