#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "base/media_time.h"
#include "model/stream_kinds.h"
#include "model/stream_timing.h"

namespace kx {

// When each picture of an MPEG-2 or VC-1 video is shown, told by the stamps
// that exist and the pictures' own order, for a stream fed from its entry
// point (a sequence header). Small pictures share a packet, and only the
// first picture that begins in a packet carries its stamp: the others are
// placed by their neighbours. mkvmerge times the pictures of such a stream
// from the earliest one shown (an open group's leading pictures included),
// each for as long as it is shown, so that is where the stream begins and
// the sum is how long it lasts.
//
// MPEG-2: a group's pictures are shown in temporal_reference order, each
// for the fields its picture coding extension gives it (a repeated first
// field, soft pulldown: three; a progressive sequence's repeated frame: four
// or six); a picture missing from its group counts as one frame. VC-1: the
// B pictures that follow an I or P picture in the stream are shown before
// it, a frame each.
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

  // How many frames the pictures so far are shown for.
  std::int64_t frames() const;

 private:
  void begin(std::uint8_t code);
  void header();
  void picture(bool anchor, bool bidirectional, int temporalReference);

  // MPEG-2's groups, counted in fields.
  void mpeg2Picture(int temporalReference, std::optional<MediaTime> at);
  void mpeg2Extension(std::span<const std::uint8_t> bytes);
  void closePicture();
  void closeGroup();
  std::int64_t fieldsBefore(int temporalReference) const;
  MediaTime fieldTime(std::int64_t fields) const;
  StreamTiming::Pictures mpeg2Shown(std::uint64_t firstPts) const;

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
  // When the first stamped picture is shown, from the first stamp.
  std::optional<std::uint64_t> firstStamp_;

  // MPEG-2. The picture whose coding extension may still come: its
  // temporal_reference, fields and stamp.
  bool progressiveSequence_ = false;
  std::optional<int> openPicture_;
  int openFields_ = 2;
  std::optional<MediaTime> openStamp_;
  // The group being read: fields by temporal_reference (0: no picture yet),
  // its largest temporal_reference, the fields shown before it.
  std::array<std::uint8_t, 1024> groupFields_{};
  int groupLast_ = -1;
  std::int64_t groupStartFields_ = 0;
  // The first stamped picture until its group is read, then its stamp and
  // the fields shown before it.
  std::optional<std::pair<int, MediaTime>> stampInGroup_;
  std::optional<std::pair<MediaTime, std::int64_t>> anchor_;
  // Fields before the earliest picture of the first group (its leading
  // pictures cut away).
  std::optional<std::int64_t> leadingFields_;

  // VC-1, counted in frames in display order.
  bool interlaced_ = false;  // pictures say how they are coded
  std::int64_t frames_ = 0;
  // The display index of the last I or P picture, shown after the B
  // pictures that follow it.
  std::int64_t anchorIndex_ = -1;
  // The stamp of that I or P picture, from the first stamp, until the B
  // pictures after it tell where it is shown.
  std::optional<MediaTime> pendingAnchor_;
  std::optional<MediaTime> origin_;
};

}  // namespace kx
