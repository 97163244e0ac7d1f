#pragma once
#include <string>
#include <string_view>

namespace kx {

// An attribute item's codec as a label names it: "DD+", with the channels
// an audio item gives "DD+.6ch".
std::string codecLabel(std::string_view codec, std::string_view channels);

// The label a playlist gives a stream: its box caption, its tree node, and
// the name of its output files. The codec label of the attribute item its
// element names, ".stream.", its slot (two digits for the described kinds,
// audio and subtitles) and "." with its description:
// "DD+.6ch.stream.00.English", "VC-1.stream.0". Read XPL labels a source's
// streams so, and a disc's title the boxes of its tracks.
std::string streamLabel(std::string_view codec, int slot, bool described, std::string_view description);

}  // namespace kx
