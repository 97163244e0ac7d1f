#include "scan/pack_scanner.h"
namespace kx {
void demux(std::uint8_t, RunContext) {}
}  // namespace kx
