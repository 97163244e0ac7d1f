// The Read EVO run over arbitrary bytes, with every report and the frame
// counter switched on.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::fuzz::ScannedSource source(data, size);
  return 0;
}
