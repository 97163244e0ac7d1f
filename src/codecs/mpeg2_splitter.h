#pragma once
// MPEG-2 video cut into frames as ffmpeg's parser cuts them: a frame opens
// with the sequence header, group header or picture header that leads its
// picture and ends where the next unit that is not a slice begins; the two
// fields of a field pair make one frame, and a sequence end code stays with
// the frame before it.
#include <memory>

#include "codecs/frame_splitter.h"

namespace kx {

std::unique_ptr<FrameSplitter> makeMpeg2Splitter();

}  // namespace kx
