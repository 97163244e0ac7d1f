// VC-1's CodecPrivate, byte by byte.
#include "matroska/codec_private.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

TEST(Vc1CodecPrivate, IsABitmapInfoHeaderAZeroByteAndTheHeaders) {
  // A sequence header's and an entry point's first bytes stand for both.
  const std::vector<std::uint8_t> headers{0x00, 0x00, 0x01, 0x0F, 0xDB, 0x00, 0x00, 0x01, 0x0E, 0x48};
  std::vector<std::uint8_t> expected{
      51,   0,    0,    0,     // biSize: 40 + 1 + 10
      0x80, 0x07, 0,    0,     // biWidth 1920
      0x38, 0x04, 0,    0,     // biHeight 1080
      1,    0,                 // biPlanes
      24,   0,                 // biBitCount
      'W',  'V',  'C',  '1',   // biCompression
      0x00, 0xEC, 0x5E, 0x00,  // biSizeImage: 1920 x 1080 x 3
  };
  expected.resize(40);  // the pixels per metre and the colour counts: 0
  expected.push_back(0);
  expected.insert(expected.end(), headers.begin(), headers.end());
  EXPECT_EQ(vc1CodecPrivate(1920, 1080, headers), expected);
}

}  // namespace
}  // namespace kx
