#include "reports/ac3_info.h"

namespace kx {

void AC3info(const std::uint8_t* /*buffer*/, std::int32_t /*start*/, std::int32_t /*length*/, std::int32_t /*streamNumber*/,
           LogSink& /*log*/) {}

}  // namespace kx
