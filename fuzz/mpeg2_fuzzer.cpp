// reportMpeg2 over one arbitrary payload run; the input buffer is exactly
// the run, so that ASan catches any read past it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_support.h"
#include "reports/mpeg2_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::fuzz::NullLog log;
  kx::reportMpeg2({data, size}, 0x12345678u, log);
  return 0;
}
