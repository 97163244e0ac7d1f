#pragma once
// MPEG-2 video cut into frames as ffmpeg's parser cuts them: a frame opens
// with the sequence header, group header or picture header that leads its
// picture and ends where the next unit that is not a slice begins; the two
// fields of a field pair make one frame, and a sequence end code stays with
// the frame before it.
#include <optional>

#include "codecs/frame_rate.h"
#include "codecs/start_code_splitter.h"

namespace kx {

class Mpeg2Splitter final : public StartCodeSplitter {
 public:
  Mpeg2Splitter() : StartCodeSplitter(false) {}

 private:
  std::size_t unitBegins(std::uint8_t code) override;
  void unitHeader(std::span<const std::uint8_t> bytes) override;
  void openFrame();
  void pictureCoding(std::span<const std::uint8_t> bytes);

  std::optional<FrameRate> rate_;
  bool progressiveSequence_ = false;
  // The open frame's pictures: whether the last has had its slices,
  // whether it is a first field that waits for its second, and how many
  // fields those before it and it show.
  bool sliced_ = false, secondFieldDue_ = false, secondField_ = false;
  int fieldsBefore_ = 0, pictureFields_ = 0;
};

}  // namespace kx
