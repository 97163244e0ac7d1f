#include "reports/vc1_info.h"

namespace kx {

void VC1info(const std::uint8_t* /*buffer*/, std::int32_t /*start*/, std::int32_t /*length*/, std::uint64_t /*pts*/,
           LogSink& /*log*/) {}

}  // namespace kx
