#include "reports/picture_clock.h"

#include <algorithm>
#include <utility>

#include "codecs/start_code_count.h"

namespace kx {

PictureClock::PictureClock(VideoType type)
    : timeline_(type == VideoType::Vc1 ? makeVc1Timeline() : makeMpeg2Timeline()),
      pictureCode_(pictureStartCode(type)) {}

void PictureClock::feed(std::span<const std::uint8_t> run) {
  for (std::size_t at = 0; at < run.size();) {
    if (need_ > 0) {
      at += gather(run.subspan(at));
      continue;
    }
    at += codes_.find(run.subspan(at));
    if (codes_.atCode()) begin(codes_.code());
  }
}

// A header's bytes are its own: zeros before it do not start a code with
// its first bytes, nor its last zeros one with the bytes after it.
void PictureClock::begin(std::uint8_t code) {
  codes_.reset();
  code_ = code;
  have_ = 0;
  timeline_->begin(code);
  // The stamp is the picture's whose start code begins in the packet,
  // even when the header's bytes run on into the next packet.
  if (code == pictureCode_) pictureStamp_ = std::exchange(pendingPts_, std::nullopt);
  need_ = std::min(timeline_->wanted(code), header_.size());
}

// Takes the header's next bytes from the front of `bytes`; returns how many
// it took. A start code inside the header cuts it short before its zeros.
std::size_t PictureClock::gather(std::span<const std::uint8_t> bytes) {
  const std::size_t taken = codes_.find(bytes.first(std::min(bytes.size(), need_ - have_)));
  std::copy_n(bytes.begin(), taken, header_.begin() + static_cast<std::ptrdiff_t>(have_));
  have_ += taken;
  if (codes_.atCode()) {
    have_ -= 4;
    endHeader();
    begin(codes_.code());
  } else if (have_ == need_ && codes_.atPrefix()) {
    // Its last bytes are 00 00 01: the next byte is a start code's.
    have_ -= 3;
    endHeader();
  } else if (have_ == need_) {
    endHeader();
    codes_.reset();
  }
  return taken;
}

void PictureClock::endHeader() {
  std::optional<MediaTime> at;
  if (code_ == pictureCode_ && have_ == need_ && pictureStamp_) {
    const std::uint64_t pts = *std::exchange(pictureStamp_, std::nullopt);
    if (!firstStamp_) firstStamp_ = pts;
    at = MediaTime::fromTicks(ptsDifference(*firstStamp_, pts));
  }
  need_ = 0;
  timeline_->header(code_, std::span(header_).first(have_), at);
}

StreamTiming::Pictures PictureClock::shown(std::uint64_t firstPts) const {
  StreamTiming::Pictures pictures;
  const auto span = timeline_->shown();
  if (!span) return pictures;
  const MediaTime fromFirst = MediaTime::fromTicks(ptsDifference(firstPts, *firstStamp_));
  pictures.known = true;
  pictures.start = fromFirst + span->start;
  pictures.end = fromFirst + span->end;
  return pictures;
}

}  // namespace kx
