#include "reports/mpeg2_info.h"

namespace kx {

void MPEG2info(const std::uint8_t* /*buffer*/, std::int32_t /*start*/, std::int32_t /*length*/, std::uint32_t /*pts*/,
           LogSink& /*log*/) {}

}  // namespace kx
