#include "base/read_buffer.h"

#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kx {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // blocks stay single allocations that the sanitizer bounds
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr std::size_t kRegionSize = 2 * 1024 * 1024;
static_assert(kRegionSize % sizeof(ReadBuffer) == 0);

// A region aligned on its size, so that it can be one huge page.
std::uint8_t* newRegion() {
#if defined(__linux__)
  void* mapped = ::mmap(nullptr, 2 * kRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<std::uint8_t*>(mapped);
  const auto misalignment = reinterpret_cast<std::uintptr_t>(start) % kRegionSize;
  auto* region = misalignment == 0 ? start : start + (kRegionSize - misalignment);
  // The unused ends go back.
  if (region > start) ::munmap(start, static_cast<std::size_t>(region - start));
  if (const auto after = static_cast<std::size_t>(start + 2 * kRegionSize - (region + kRegionSize)); after > 0)
    ::munmap(region + kRegionSize, after);
  ::madvise(region, kRegionSize, MADV_HUGEPAGE);  // a hint: without it the region has small pages
  return region;
#else
  return static_cast<std::uint8_t*>(::operator new (kRegionSize, std::align_val_t{4096}));
#endif
}

// Never destroyed: blocks may be given back during the program's exit.
struct Pool {
  std::mutex mutex;
  std::vector<void*> free;  // room for every block made, so that a block given back needs none
  std::size_t made = 0;
};
Pool& pool() {
  static Pool* const instance = new Pool;
  return *instance;
}

}  // namespace

void* ReadBuffer::operator new(std::size_t size) {
  if (kSanitized || size != sizeof(ReadBuffer)) return ::operator new(size);
  Pool& p = pool();
  const std::lock_guard lock(p.mutex);
  if (p.free.empty()) {
    p.free.reserve(p.made + kRegionSize / sizeof(ReadBuffer));
    std::uint8_t* region = newRegion();
    p.made += kRegionSize / sizeof(ReadBuffer);
    for (std::size_t at = kRegionSize; at > 0; at -= sizeof(ReadBuffer))
      p.free.push_back(region + at - sizeof(ReadBuffer));
  }
  void* block = p.free.back();
  p.free.pop_back();
  return block;
}

void ReadBuffer::operator delete(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (kSanitized || size != sizeof(ReadBuffer)) {
    ::operator delete(block);
    return;
  }
  Pool& p = pool();
  const std::lock_guard lock(p.mutex);
  p.free.push_back(block);
}

}  // namespace kx
