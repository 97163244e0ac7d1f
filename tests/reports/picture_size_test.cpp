#include "reports/picture_size.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

TEST(SequencePictureSize, ReadsTheSizeFromTheFirstSequenceHeader) {
  const struct {
    const char* name;
    VideoType type;
    std::vector<std::uint8_t> run;
    std::optional<PictureSize> size;
  } cases[] = {
      {"MPEG-2 NTSC DVD", VideoType::Mpeg2, {0xAA, 0, 0, 1, 0xB3, 0x2D, 0x01, 0xE0, 0x23}, PictureSize{720, 480}},
      {"MPEG-2 1440x1080", VideoType::Mpeg2, {0, 0, 1, 0xB3, 0x5A, 0x04, 0x38}, PictureSize{1440, 1080}},
      {"MPEG-2 header cut off", VideoType::Mpeg2, {0, 0, 1, 0xB3, 0x2D, 0x01}, std::nullopt},
      {"MPEG-2 picture only", VideoType::Mpeg2, {0, 0, 1, 0x00, 0x2D, 0x01, 0xE0}, std::nullopt},
      {"VC-1 1920x1080", VideoType::Vc1, {0, 0, 1, 0x0F, 0xDA, 0x3E, 0x3B, 0xF2, 0x1B}, PictureSize{1920, 1080}},
      {"VC-1 1280x720", VideoType::Vc1, {0, 0, 1, 0x0D, 0, 0, 1, 0x0F, 0xDA, 0x3E, 0x27, 0xF1, 0x67}, PictureSize{1280, 720}},
      {"H.264 is not read", VideoType::H264, {0, 0, 1, 0x67, 0x64, 0, 0x28}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sequencePictureSize(c.type, c.run), c.size);
  }
}

}  // namespace
}  // namespace kx
