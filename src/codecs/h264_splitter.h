#pragma once
// H.264 (an Annex B byte stream) cut into access units. A unit opens with
// its delimiter, parameter sets or SEI when a picture came before them in
// the unit being gathered; without those, by the rules for the first slice
// of a new picture (its frame number, parameter set, field, reference,
// IDR and picture order count differ). A zero byte before a start code
// goes with the unit after it, as ffmpeg cuts.
#include <memory>

#include "codecs/frame_splitter.h"

namespace kx {

std::unique_ptr<FrameSplitter> makeH264Splitter();

}  // namespace kx
