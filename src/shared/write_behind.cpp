/*
 * Passes one chunk at a time to a worker thread. put() sets busy_ and work() clears it after the
 * write, both under the mutex. A write's error waits in error_ for the next wait(), which put()
 * also calls first.
 */
#include "shared/write_behind.h"

#include <utility>

namespace kx {

WriteBehind::WriteBehind(WriteFn write) : write_(std::move(write)), thread_([this] { work(); }) {}

WriteBehind::~WriteBehind() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WriteBehind::put(const std::uint8_t* data, std::size_t count) {
  wait();
  {
    const std::lock_guard lock(mutex_);
    data_ = data;
    count_ = count;
    busy_ = true;
  }
  changed_.notify_all();
}

void WriteBehind::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WriteBehind::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || quit_; });
    // busy_ is tested before quitting, so a chunk already handed over is still written.
    if (!busy_) return;  // quit with nothing handed over
    lock.unlock();
    std::exception_ptr error;
    try {
      write_(data_, count_);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    error_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace kx
