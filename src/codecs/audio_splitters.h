#pragma once
// One frame splitter per audio codec a disc carries.
#include <memory>

#include "codecs/frame_splitter.h"
#include "codecs/lpcm_headers.h"
#include "model/stream_kinds.h"

namespace kx {

// AC-3 and E-AC-3 (one splitter reads both: a dependent substream joins the
// frame of the independent one before it), DTS (a DTS-HD extension
// substream joins its core frame; without a core each is a frame), MLP and
// TrueHD (an access unit each, the first after a major sync), LPCM (the
// samples behind each packet's header, in `lpcm`'s format: a packet in
// another format needs a splitter of its own).
std::unique_ptr<FrameSplitter> makeAudioSplitter(AudioType type, const LpcmFormat& lpcm = {});

}  // namespace kx
