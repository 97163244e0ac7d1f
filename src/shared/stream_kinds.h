/*
 * Gives the video and audio codecs fixed one-byte values.
 */
#pragma once
#include <cstdint>

namespace kx {

enum class VideoType : std::uint8_t { Mpeg2 = 0, H264 = 1, Vc1 = 2 };
enum class AudioType : std::uint8_t { Ac3 = 0, Eac3 = 1, Dts = 2, Lpcm = 3, Mlp = 4 };

}  // namespace kx
