#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kx {

inline constexpr std::size_t kReadBufferSize = 262144;  // 256 KiB

// The block every pass reads into; payload is handed on in place. Blocks
// come from a pool that keeps them for the next pass, in regions the kernel
// may back with huge pages: on a virtual machine, memory new to the process
// costs a fault per 4 KiB page, some 10 ms for the few MiB a pass uses.
struct ReadBuffer : std::array<std::uint8_t, kReadBufferSize> {
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;
};

}  // namespace kx
