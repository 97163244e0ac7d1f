#pragma once
// The frame splitter of each video codec Kestrix carries.
#include <memory>

#include "codecs/frame_splitter.h"
#include "model/stream_kinds.h"

namespace kx {

std::unique_ptr<FrameSplitter> makeVideoSplitter(VideoType type);

}  // namespace kx
