/*
 * Checks that sequencePictureSize finds the picture size in the sequence header of MPEG-2, VC-1
 * and H.264 runs, and gives nullopt when that header is missing or cut off. Each table row is a
 * run of bytes with the size expected from it; the longer H.264 runs are written as hex text and
 * decoded by h264.
 */
#include "reports/picture_size.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kx {
namespace {

// Turns pairs of hex digits into bytes, so "0165" gives 01 65. An odd last digit is dropped, and
// std::stoi throws if a pair does not begin with a hex digit.
std::vector<std::uint8_t> h264(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16)));
  return bytes;
}

TEST(SequencePictureSize, ReadsTheSizeFromTheFirstSequenceHeader) {
  // MPEG-2 stores sizes directly: 2D 01 E0 is 0x2D0 by 0x1E0, or 720x480. VC-1 stores half the
  // size less one: 3B F2 1B holds 959 and 539, and (959 + 1) * 2 is 1920.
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
      {"VC-1 1280x720",
       VideoType::Vc1,
       {0, 0, 1, 0x0D, 0, 0, 1, 0x0F, 0xDA, 0x3E, 0x27, 0xF1, 0x67},
       PictureSize{1280, 720}},
      // Sequence parameter sets as x264 writes them (High profile, cropped to 1080 lines).
      {"H.264 1920x1080", VideoType::H264, h264("0000000167640028acd940780227e5c044000003000400000300c83c60c658"),
       PictureSize{1920, 1080}},
      {"H.264 720x480", VideoType::H264, h264("000000016764001eacd940b43db011000003000100000300320f162d96"),
       PictureSize{720, 480}},
      {"H.264 1280x720", VideoType::H264, h264("000000016764001facd9405005bb011000000300100000030320f1831960"),
       PictureSize{1280, 720}},
      {"H.264 1920x1080 interlaced", VideoType::H264,
       h264("0000000167640028acd94078044fde0220000003002000000643e2c5b2c0"), PictureSize{1920, 1080}},
      {"H.264 picture only", VideoType::H264, h264("0000000165888400"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sequencePictureSize(c.type, c.run), c.size);
  }
}

}  // namespace
}  // namespace kx
