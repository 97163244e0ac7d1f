#pragma once
// H.264 (an Annex B byte stream) cut into access units. A unit opens with
// its delimiter, parameter sets or SEI when a picture came before them in
// the unit being gathered; without those, by the rules for the first slice
// of a new picture (its frame number, parameter set, field, reference,
// IDR and picture order count differ). A zero byte before a start code
// goes with the unit after it, as ffmpeg cuts.
#include <optional>

#include "codecs/h264_headers.h"
#include "codecs/start_code_splitter.h"

namespace kx {

class H264Splitter final : public StartCodeSplitter {
 public:
  H264Splitter() : StartCodeSplitter(true) {}

 private:
  std::size_t unitBegins(std::uint8_t code) override;
  void unitHeader(std::span<const std::uint8_t> bytes) override;
  void slice(const h264::SliceHeader& header);

  std::optional<h264::SequenceParameterSet> sps_;
  // The last slice of the access unit being gathered, once it has one.
  std::optional<h264::SliceHeader> lastSlice_;
};

}  // namespace kx
