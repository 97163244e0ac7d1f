#pragma once
// Advanced-profile VC-1 cut into frames: a frame opens with the sequence
// header or entry point that leads its picture, or else its frame start
// code, and holds its fields, slices and user data; an end-of-sequence
// code stays with the frame before it. A frame that an entry point leads
// is where decoding can begin: a key frame.
#include <memory>

#include "codecs/frame_splitter.h"

namespace kx {

std::unique_ptr<FrameSplitter> makeVc1Splitter();

}  // namespace kx
