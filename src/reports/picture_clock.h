#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "codecs/start_code.h"
#include "model/stream_kinds.h"
#include "model/stream_timing.h"
#include "reports/picture_timeline.h"

namespace kx {

// When each picture of an MPEG-2 or VC-1 video is shown, told by the stamps
// that exist and the pictures' own order, for a stream fed from its entry
// point (a sequence header). Small pictures share a packet, and only the
// first picture that begins in a packet carries its stamp: the others are
// placed by their neighbours. mkvmerge times the pictures of such a stream
// from the earliest one shown (an open group's leading pictures included),
// each for as long as it is shown, so that is where the stream begins and
// the sum is how long it lasts. The clock finds the headers and the stamps
// across runs; the codec's timeline (picture_timeline.h) places the
// pictures.
class PictureClock {
 public:
  explicit PictureClock(VideoType type);

  // Whether the clock reads pictures of `type`: H.264 is timed by its
  // stamps alone.
  static bool knows(VideoType type) { return type != VideoType::H264; }

  // The stamp of the packet whose payload is fed next: it belongs to the
  // first picture that begins in that payload.
  void stamp(std::uint64_t pts) { pendingPts_ = pts; }
  // The next run of the stream's payload.
  void feed(std::span<const std::uint8_t> run);

  // The earliest picture shown and the end of the last, measured from the
  // stamp `firstPts`; unknown without a frame rate or a stamped picture.
  // Read once, when the stream has been fed.
  StreamTiming::Pictures shown(std::uint64_t firstPts) const;

  // How many frames the pictures so far are shown for.
  std::int64_t frames() const { return timeline_->frames(); }

 private:
  void begin(std::uint8_t code);
  std::size_t gather(std::span<const std::uint8_t> bytes);
  void endHeader();

  std::unique_ptr<PictureTimeline> timeline_;
  std::uint8_t pictureCode_;  // the start code that opens a picture
  // Start codes across runs, and the header being gathered: of the start
  // code `code_`, `need_` bytes wanted (0: none).
  StartCodeState codes_;
  std::uint8_t code_ = 0;
  std::size_t need_ = 0;
  std::size_t have_ = 0;
  std::array<std::uint8_t, 16> header_{};

  std::optional<std::uint64_t> pendingPts_;    // of the packet being read
  std::optional<std::uint64_t> pictureStamp_;  // of the picture whose header is being read
  std::optional<std::uint64_t> firstStamp_;    // of the first stamped picture
};

}  // namespace kx
