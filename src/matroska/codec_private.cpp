/*
 * Lays out the Matroska CodecPrivate of a VC-1 track: a 40-byte little-endian BITMAPINFOHEADER,
 * one more byte, then the sequence header and entry point as given.
 */
#include "matroska/codec_private.h"

#include <algorithm>

#include "base/byte_order.h"

namespace kx {

std::vector<std::uint8_t> vc1CodecPrivate(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> sequenceHeaderAndEntryPoint) {
  constexpr std::size_t kHeaderSize = 40;
  // The vector starts zeroed, so the byte at offset 40 and the header fields not set below stay 0.
  std::vector<std::uint8_t> out(kHeaderSize + 1 + sequenceHeaderAndEntryPoint.size());
  std::uint8_t* p = out.data();
  writeLittleEndian(p, out.size(), 4);  // biSize
  writeLittleEndian(p + 4, width, 4);
  writeLittleEndian(p + 8, height, 4);
  writeLittleEndian(p + 12, 1, 2);                                  // biPlanes
  writeLittleEndian(p + 14, 24, 2);                                 // biBitCount
  std::copy_n("WVC1", 4, p + 16);                                   // biCompression
  // Widened before multiplying, so the product is not cut to 32 bits midway; 1920 x 1080 gives
  // 6220800.
  writeLittleEndian(p + 20, std::uint64_t{width} * height * 3, 4);  // biSizeImage
  std::copy(sequenceHeaderAndEntryPoint.begin(), sequenceHeaderAndEntryPoint.end(), p + kHeaderSize + 1);
  return out;
}

}  // namespace kx
