#pragma once
// The shape every codec's frame splitter shares: fed the payload of one
// elementary stream run by run, as the packets brought it, it gives whole
// frames (access units) with the stamp of the packet each began in.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "base/media_time.h"

namespace kx {

struct Frame {
  // Lent until the splitter is fed again: a frame that lay in one run is
  // that run's bytes, one that crossed runs was gathered in a buffer the
  // splitter reuses.
  std::span<const std::uint8_t> bytes;
  // The 33-bit stamp of the packet the frame's first byte came in. A
  // packet's stamp belongs to the first frame that begins in it; the frames
  // after it in that packet have none.
  std::optional<std::uint64_t> pts;
  // How long the frame plays, where the codec states it.
  std::optional<MediaTime> duration;
  // Decodable on its own: an I picture opening a group, an IDR or recovery
  // point, an audio frame (TrueHD: one that holds a major sync).
  bool key = false;
};

using FrameSink = std::function<void(const Frame&)>;

class FrameSplitter {
 public:
  virtual ~FrameSplitter() = default;
  // The next run of the stream's payload. `pts` is the stamp of the packet
  // the run came in, given with that packet's first run only.
  virtual void feed(std::span<const std::uint8_t> run, std::optional<std::uint64_t> pts, const FrameSink& sink) = 0;
  // The stream has ended: a last frame whose length its header states and
  // that is not all there is dropped; a video's last access unit, whose end
  // only the stream's end tells, is given.
  virtual void finish(const FrameSink& sink) = 0;
};

}  // namespace kx
