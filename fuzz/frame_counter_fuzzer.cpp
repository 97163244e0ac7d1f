// Every search of the frame counter that the processor has, against the
// byte-by-byte rule; and the same bytes cut into runs that carry the window
// from one to the next.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "reports/frame_counter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t code = data[0];
  std::uint32_t window = 0;
  std::int32_t expected = 0;
  for (std::size_t i = 1; i < size; ++i) expected += (window = (window << 8) | data[i]) == (0x00000100u | code);
  for (const auto search :
       {kx::StartCodeSearch::Narrow, kx::StartCodeSearch::Sse2, kx::StartCodeSearch::Avx2, kx::StartCodeSearch::Avx512})
    if (kx::searchAvailable(search) && kx::countStartCodes({data + 1, size - 1}, code, search) != expected)
      std::abort();
  std::uint32_t carried = 0;
  std::int32_t found = 0;
  for (std::size_t at = 1, length = 1; at < size; at += length, length = length * 3 % 101 + 1) {
    length = std::min(length, size - at);
    found += kx::countStartCodesAfter(carried, {data + at, length}, code);
  }
  if (found != expected) std::abort();
  return 0;
}
