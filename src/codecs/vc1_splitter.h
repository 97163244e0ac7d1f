#pragma once
// Advanced-profile VC-1 cut into frames: a frame opens with the sequence
// header or entry point that leads its picture, or else its frame start
// code, and holds its fields, slices and user data; an end-of-sequence
// code stays with the frame before it. A frame that an entry point leads
// is where decoding can begin: a key frame.
#include <optional>

#include "codecs/frame_rate.h"
#include "codecs/start_code_splitter.h"

namespace kx {

class Vc1Splitter final : public StartCodeSplitter {
 public:
  Vc1Splitter() : StartCodeSplitter(false) {}

 private:
  std::size_t unitBegins(std::uint8_t code) override;
  void unitHeader(std::span<const std::uint8_t> bytes) override;

  std::optional<FrameRate> rate_;
};

}  // namespace kx
