#include "scan/video_entry.h"

#include <algorithm>
#include <utility>

#include "codecs/h264_headers.h"
#include "codecs/mpeg2_headers.h"
#include "codecs/vc1_headers.h"

namespace kx {

void VideoEntry::remember(std::span<const std::uint8_t> run, std::uint64_t runStart) {
  const std::size_t from = run.size() - std::min(run.size(), kHeld);
  for (std::size_t i = from; i < run.size(); ++i) latest_[(runStart + i) % kHeld] = run[i];
}

VideoEntry::Found VideoEntry::find(std::span<const std::uint8_t> run, VideoType type) {
  const bool h264 = type == VideoType::H264;
  const std::uint8_t entry = type == VideoType::Vc1 ? vc1::kSequenceCode : mpeg2::kSequenceCode;
  const std::uint8_t picture = type == VideoType::Vc1 ? vc1::kFrameCode : mpeg2::kPictureCode;
  const std::uint64_t runStart = std::exchange(seen_, seen_ + run.size());
  Found result;
  for (std::size_t at = 0; at < run.size();) {
    at += codes_.find(run.subspan(at));
    if (!codes_.atCode()) break;
    const std::uint8_t code = codes_.code();
    const std::uint64_t codeAt = runStart + at - 1;  // the code byte, in the stream
    std::uint64_t begins = codeAt - 3;
    if (h264) {
      // A picture's access unit begins at its delimiter: one that is not
      // followed by the entry's parameter set began a picture.
      const h264::NalHeader nal = h264::nalHeader(code);
      const bool delimiterBefore = std::exchange(delimiter_, nal.is(h264::NalType::AccessUnitDelimiter));
      if (!nal.is(h264::NalType::SequenceParameterSet) || nal.forbiddenBit) {
        if (delimiterBefore && delimiterAt_ >= runStart) result.pictureBefore = true;
        if (delimiter_) delimiterAt_ = begins;
        continue;
      }
      // A delimiter too far back to hand over is left out with what came
      // before it: mkvmerge needs none.
      if (delimiterBefore && (delimiterAt_ >= runStart || codeAt - delimiterAt_ < kHeld)) begins = delimiterAt_;
    } else {
      if (code == picture) result.pictureBefore = true;
      if (code != entry) continue;
    }
    open_ = result.found = true;
    if (begins >= runStart) {
      result.offset = static_cast<std::size_t>(begins - runStart);
    } else {
      result.carried = static_cast<std::size_t>(runStart - begins);
      for (std::size_t k = 0; k < result.carried; ++k) carried_[k] = latest_[(begins + k) % kHeld];
    }
    return result;
  }
  remember(run, runStart);
  return result;
}

}  // namespace kx
