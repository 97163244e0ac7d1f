/*
 * Picks the splitter that cuts a video type's stream into frames; a type outside the switch gives
 * null, which callers must expect.
 */
#include "codecs/video_splitter.h"

#include "codecs/h264_splitter.h"
#include "codecs/mpeg2_splitter.h"
#include "codecs/vc1_splitter.h"

namespace kx {

std::unique_ptr<FrameSplitter> makeVideoSplitter(VideoType type) {
  switch (type) {
    case VideoType::Mpeg2: return makeMpeg2Splitter();
    case VideoType::H264: return makeH264Splitter();
    case VideoType::Vc1: return makeVc1Splitter();
  }
  return nullptr;
}

}  // namespace kx
