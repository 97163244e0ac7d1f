/*
 * Adds the picture start codes of one payload run to its video slot's count; an empty run or a
 * slot out of range changes nothing.
 */
#include "reports/frame_counter.h"

namespace kx {

void countFrames(std::span<const std::uint8_t> run, std::int32_t slot, VideoType type, StartCodeWindows& windows,
                 FrameCounts& counts) {
  if (run.empty() || slot < 0 || slot >= kVideoSlotCount) return;
  const auto i = static_cast<std::size_t>(slot);
  counts[i] += countStartCodesAfter(windows[i], run, pictureStartCode(type));
}

}  // namespace kx
