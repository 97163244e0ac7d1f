#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include <immintrin.h>
#define KX_SPIN_PAUSE() _mm_pause()
#else
#define KX_SPIN_PAUSE() std::this_thread::yield()
#endif

namespace kx {

// How two threads of a pass wait for each other: each side's work on one
// block takes some 50 µs, while waking a sleeping thread on a virtual machine
// costs about as much again, so a side spins a little before it sleeps.

// Longer than either side's work on one block, so that a steady pass seldom
// sleeps; short enough that a stalled side costs little.
inline constexpr auto kSpinTime = std::chrono::microseconds(200);

// Sleeping until `watched` is no longer `seen`, and waking its sleepers.
// MinGW's libstdc++ builds atomic waits on a pool of mutexes, where a wake-up
// can be lost and a pass then sleeps for good; Windows' own address wait is
// what a futex is on Linux, and what MSVC's atomic waits use as well.
#ifdef _WIN32
inline void sleepWhile(const std::atomic<std::uint64_t>& watched, std::uint64_t seen) {
  static_assert(sizeof watched == sizeof seen);
  ::WaitOnAddress(const_cast<std::atomic<std::uint64_t>*>(&watched), &seen, sizeof seen, INFINITE);
}
inline void wakeAll(std::atomic<std::uint64_t>& watched) { ::WakeByAddressAll(&watched); }
#else
inline void sleepWhile(const std::atomic<std::uint64_t>& watched, std::uint64_t seen) {
  watched.wait(seen, std::memory_order_acquire);
}
inline void wakeAll(std::atomic<std::uint64_t>& watched) { watched.notify_all(); }
#endif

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
    sleepWhile(watched, seen);
  }
}

}  // namespace kx
