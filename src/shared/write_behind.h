#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace kx {

// Writes one output's chunks on a thread of its own, one chunk at a time and
// in the order they come, so that the system's copy into the page cache runs
// beside the parsing instead of after it.
class WriteBehind {
 public:
  // Writes all `count` bytes or throws.
  using WriteFn = std::function<void(const std::uint8_t* data, std::size_t count)>;

  explicit WriteBehind(WriteFn write);  // throws std::system_error when no thread can be had
  ~WriteBehind();                       // waits for the chunk in flight
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Waits for the chunk before and throws its error, if any; then starts
  // writing this one. Its bytes stay untouched until the next put() or wait().
  void put(const std::uint8_t* data, std::size_t count);
  // Waits for the chunk in flight and throws its error, if any.
  void wait();

 private:
  void work();

  WriteFn write_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::uint8_t* data_ = nullptr;
  std::size_t count_ = 0;
  bool busy_ = false;  // a chunk is handed over and not yet written
  bool quit_ = false;
  std::exception_ptr error_;  // of the last chunk, thrown once
  std::thread thread_;        // last, so that it starts after everything it uses
};

}  // namespace kx
