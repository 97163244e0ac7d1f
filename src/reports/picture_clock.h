#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/media_time.h"
#include "model/stream_kinds.h"
#include "model/stream_timing.h"

namespace kx {

// When each picture of an MPEG-2 or VC-1 video is shown, told by the stamps
// that exist and the pictures' own order, for a stream fed from its entry
// point (a sequence header). Small pictures share a packet, and only the
// first picture that begins in a packet carries its stamp: the others are
// placed by their neighbours. mkvmerge counts the pictures of such a stream
// at its frame rate from the earliest one shown (an open group's leading
// pictures included), so that is where the stream begins and the count is
// how long it lasts.
//
// MPEG-2: a picture shows temporal_reference frames after its group's
// first. VC-1: the B pictures that follow an I or P picture in the stream
// are shown before it.
class PictureClock {
 public:
  explicit PictureClock(VideoType type) : type_(type) {}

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
  StreamTiming::Pictures shown(std::uint64_t firstPts) const;

  std::int64_t pictures() const { return frames_; }

 private:
  void begin(std::uint8_t code);
  void header();
  void picture(bool anchor, bool bidirectional, int temporalReference);
  void group();
  void sequence();

  VideoType type_;
  // Start codes across runs.
  int zeros_ = 0;            // zero bytes just before the next byte, at most 2
  bool codeNext_ = false;    // the next byte is a start code's code
  std::uint8_t code_ = 0;    // the start code whose header is being gathered
  std::size_t need_ = 0;     // header bytes wanted
  std::size_t have_ = 0;
  std::array<std::uint8_t, 16> header_{};

  std::optional<std::uint64_t> pendingPts_;    // of the packet being read
  std::optional<std::uint64_t> pictureStamp_;  // of the picture whose header is being read
  std::optional<MediaTime> period_;  // of one frame
  bool interlaced_ = false;          // VC-1: pictures say how they are coded
  // Frames in display order, from the earliest picture of the first group.
  std::int64_t frames_ = 0;
  // MPEG-2: the group being read starts at frame `groupBase_`; its largest
  // temporal_reference so far; the smallest in the first group.
  std::int64_t groupBase_ = 0;
  int groupLast_ = -1;
  std::optional<int> firstGroupLeast_;
  // VC-1: the display index of the last I or P picture, shown after the B
  // pictures that follow it.
  std::int64_t anchorIndex_ = -1;
  // The stamp of that I or P picture, from the first stamp, until the B
  // pictures after it tell where it is shown.
  std::optional<MediaTime> pendingAnchor_;
  // When the first picture in display order is shown, from the first stamp.
  std::optional<std::uint64_t> firstStamp_;
  std::optional<MediaTime> origin_;
};

}  // namespace kx
