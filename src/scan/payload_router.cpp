#include "scan/payload_router.h"
namespace kx {
void routePayload(std::int32_t, std::int32_t, std::uint8_t, ScanState&, RunContext) {}
}  // namespace kx
