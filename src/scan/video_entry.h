#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/stream_kinds.h"

namespace kx {

// Where a video stream can first be decoded: its first sequence header
// (MPEG-2, VC-1). mkvmerge counts the pictures of an elementary stream that
// come before one as frames in stream order and only then follows their
// display order, so a stream that starts inside a group of pictures puts
// its time 0 where no time stamp says. Handed a stream that starts at a
// sequence header, mkvmerge's time 0 is the earliest picture of that group
// (its leading pictures included), which the time stamps tell.
//
// H.264 needs nothing: mkvmerge keeps the timing of what it drops before
// the first key frame.
class VideoEntry {
 public:
  // The result of looking at one run of a stream's payload.
  struct Found {
    bool found = false;
    std::size_t offset = 0;      // where the entry's start code begins in the run
    std::size_t carried = 0;     // bytes of the start code that lay in runs before; `offset` is then 0
    bool pictureBefore = false;  // a picture begins in the run before the entry
  };

  // Whether the stream has an entry point to wait for.
  static bool needed(VideoType type) { return type != VideoType::H264; }

  // The start code's bytes, for the part that `carried` says lay before.
  static std::span<const std::uint8_t> startCode(VideoType type);

  bool open() const { return open_; }

  // Looks for the entry in the next run of the stream; once found, the
  // stream is open and every later run is passed on whole.
  Found find(std::span<const std::uint8_t> run, VideoType type);

 private:
  std::uint32_t recent_ = 0xFFFFFFFF;  // the last bytes seen, across runs
  bool open_ = false;
};

}  // namespace kx
