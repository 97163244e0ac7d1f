#pragma once
// The frame splitter of the audio codecs whose units a header opens and
// sizes (AC-3, E-AC-3, DTS, MLP/TrueHD, LPCM in frames of its own). Each
// codec says only what its header says; the gathering of units into frames,
// the stamps and the passing over of damage are done here once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/frame_splitter.h"

namespace kx {

// What a header says of the bytes it opens.
struct SyncUnit {
  std::size_t bytes = 0;  // 0: no unit opens here
  // Belongs to the frame the units before it opened (an E-AC-3 dependent
  // substream, a DTS-HD extension substream), unless that frame is made of
  // such units only: then it opens a frame of its own.
  bool extension = false;
  std::optional<MediaTime> duration;
  bool key = true;
  // Whether a search after damage may start again at it; an MLP access unit
  // without a major sync checks itself too weakly for that.
  bool findable = true;
};

// `samples` at `rate` per second; nothing without a rate.
std::optional<MediaTime> samplesTime(std::uint32_t samples, std::uint32_t rate);

class SyncFrameSplitter : public FrameSplitter {
 public:
  void feed(std::span<const std::uint8_t> run, std::optional<std::uint64_t> pts, const FrameSink& sink) final;
  void finish(const FrameSink& sink) final;

 protected:
  // `headerBytes`: as many as readUnit needs to tell a unit.
  explicit SyncFrameSplitter(std::size_t headerBytes) : headerBytes_(headerBytes) {}
  // What opens `header`: headerBytes of the stream, fewer at its end.
  virtual SyncUnit readUnit(std::span<const std::uint8_t> header) = 0;

 private:
  enum class Verdict { Take, Skip, Wait, CutOff };
  struct Stamp {
    std::uint64_t at = 0;  // the offset in the stream of the packet's first byte
    std::uint64_t pts = 0;
  };

  void split(const FrameSink& sink, bool ending);
  Verdict judge(const SyncUnit& unit, bool ending);
  void open(const SyncUnit& unit);
  void give(const FrameSink& sink);
  void keepStamp(std::uint64_t at, std::uint64_t pts);
  std::optional<std::uint64_t> claimStamp(std::uint64_t at);

  std::size_t headerBytes_;
  // The bytes not yet given out, from the stream's offset `base_` on: reused
  // for the splitter's life, so that it stops growing after the first frames.
  std::vector<std::uint8_t> held_;
  std::uint64_t base_ = 0;
  std::size_t next_ = 0;  // where in held_ the next unit is looked for
  bool inSync_ = false;   // a unit taken ends at next_
  // The frame being gathered, held_[frameStart_, next_): given when a unit
  // that does not belong to it comes, or the stream ends.
  std::optional<Frame> frame_;
  bool frameOfExtensions_ = false;
  std::size_t frameStart_ = 0;
  // Stamps of packets in which no frame has begun yet, oldest first.
  std::array<Stamp, 4> stamps_{};
  std::size_t stampCount_ = 0;
};

}  // namespace kx
