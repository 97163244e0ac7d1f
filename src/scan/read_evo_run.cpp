#include "scan/read_evo_run.h"
namespace kx {
void bCheckClick(RunContext) {}
std::string VideoKindWord(std::int32_t) { return {}; }
std::string AudioKindWord(std::int32_t) { return {}; }
std::string SubpictureKindWord(std::int32_t) { return {}; }
void logFrameCounts(RunContext, double) {}
}  // namespace kx
