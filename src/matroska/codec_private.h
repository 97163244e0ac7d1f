#pragma once
// CodecPrivate bytes that Matroska's own mapping of a format asks for.
#include <cstdint>
#include <span>
#include <vector>

namespace kx {

// VC-1 goes in as V_MS/VFW/FOURCC: a BITMAPINFOHEADER (40 bytes, little
// endian, biSize the whole private size, compression "WVC1") followed by a
// zero byte and the stream's sequence header and entry point as they stand
// in the stream (start codes included).
std::vector<std::uint8_t> vc1CodecPrivate(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> sequenceHeaderAndEntryPoint);

}  // namespace kx
