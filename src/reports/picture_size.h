#pragma once
// A video's picture size from its sequence header, as a value for the runs
// (sub-pictures are placed on it), apart from the header reports' lines.
#include <cstdint>
#include <optional>
#include <span>

#include "model/picture_size.h"
#include "model/stream_kinds.h"

namespace kx {

// The size the first whole sequence header in `run` gives: MPEG-2's
// horizontal and vertical size, VC-1's largest coded size, H.264's
// sequence parameter set's cropped frame. Nothing when the run holds none.
std::optional<PictureSize> sequencePictureSize(VideoType type, std::span<const std::uint8_t> run);

}  // namespace kx
