#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/start_code.h"
#include "model/stream_kinds.h"

namespace kx {

// Where a video stream can first be decoded: its first sequence header
// (MPEG-2, VC-1), or the access unit that opens with H.264's first sequence
// parameter set, its delimiter included. mkvmerge counts the pictures of an
// elementary stream that come before one as frames in stream order and
// only then follows their display order, so a stream that starts inside a
// group of pictures puts its time 0 where no time stamp says. H.264 alike:
// mkvmerge drops the pictures before its first key frame but counts each
// whole one it dropped, and a picture cut off at the start, not counted,
// moves time 0 a frame later than the stamps say when it would be shown
// after the earliest one dropped. Handed a stream that starts at its entry,
// mkvmerge's time 0 is the earliest picture of that group (its leading
// pictures included), which the time stamps tell.
class VideoEntry {
 public:
  // The result of looking at one run of a stream's payload.
  struct Found {
    bool found = false;
    std::size_t offset = 0;      // where the entry begins in the run
    std::size_t carried = 0;     // bytes of the entry that lay in runs before; `offset` is then 0
    bool pictureBefore = false;  // a picture begins in the run before the entry
  };

  bool open() const { return open_; }

  // Looks for the entry in the next run of the stream; once found, the
  // stream is open and every later run is passed on whole.
  Found find(std::span<const std::uint8_t> run, VideoType type);

  // The entry's bytes that lay in runs before the one it was found in.
  std::span<const std::uint8_t> carried(const Found& found) const { return std::span(carried_).first(found.carried); }

 private:
  static constexpr std::size_t kHeld = 16;  // the most bytes of an entry that may lie in runs before

  // Keeps the last bytes of a run in `latest_`.
  void remember(std::span<const std::uint8_t> run, std::uint64_t runStart);

  StartCodeState codes_;
  std::uint64_t seen_ = 0;  // bytes seen before the current run
  // The latest bytes seen, by their place in the stream modulo their count:
  // those of the entry that lay in runs before are copied out of them.
  std::array<std::uint8_t, kHeld> latest_{};
  std::array<std::uint8_t, kHeld> carried_{};
  // H.264: where the access unit delimiter just seen begins, while no other
  // start code has followed it.
  std::uint64_t delimiterAt_ = 0;
  bool delimiter_ = false;
  bool open_ = false;
};

}  // namespace kx
