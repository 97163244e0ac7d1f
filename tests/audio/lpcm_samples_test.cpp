#include "audio/lpcm_samples.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes convertAll(LpcmSamples& samples, const Bytes& in) {
  const auto pcm = samples.convert(in);
  return {pcm.begin(), pcm.end()};
}

struct RegroupCase {
  const char* name;
  LpcmFormat format;
  Bytes in;   // one block
  Bytes out;  // its little-endian PCM
};

// Sample k of a group has the high bytes k1 k2 and the low bits k3 (a
// byte at 24 bits, a nibble at 20); the PCM holds k3 k2 k1.
const RegroupCase kRegroupings[] = {
    {"16 bits, stereo: big-endian pairs", {16, 48000, 2}, {0x12, 0x34, 0x56, 0x78}, {0x34, 0x12, 0x78, 0x56}},
    {"24 bits, stereo: four high pairs, four low bytes",
     {24, 96000, 2},
     {0x11, 0x12, 0x21, 0x22, 0x31, 0x32, 0x41, 0x42, 0x13, 0x23, 0x33, 0x43},
     {0x13, 0x12, 0x11, 0x23, 0x22, 0x21, 0x33, 0x32, 0x31, 0x43, 0x42, 0x41}},
    {"24 bits, mono: groups of two",
     {24, 48000, 1},
     {0x11, 0x12, 0x21, 0x22, 0x13, 0x23, 0x31, 0x32, 0x41, 0x42, 0x33, 0x43},
     {0x13, 0x12, 0x11, 0x23, 0x22, 0x21, 0x33, 0x32, 0x31, 0x43, 0x42, 0x41}},
    {"20 bits, stereo: the earlier sample in the high nibble",
     {20, 48000, 2},
     {0x11, 0x12, 0x21, 0x22, 0x31, 0x32, 0x41, 0x42, 0xAB, 0xCD},
     {0xA0, 0x12, 0x11, 0xB0, 0x22, 0x21, 0xC0, 0x32, 0x31, 0xD0, 0x42, 0x41}},
    {"20 bits, mono: groups of two",
     {20, 48000, 1},
     {0x11, 0x12, 0x21, 0x22, 0xAB, 0x31, 0x32, 0x41, 0x42, 0xCD},
     {0xA0, 0x12, 0x11, 0xB0, 0x22, 0x21, 0xC0, 0x32, 0x31, 0xD0, 0x42, 0x41}},
};

TEST(LpcmSamples, RegroupsOneBlock) {
  for (const auto& c : kRegroupings) {
    LpcmSamples samples(c.format);
    EXPECT_EQ(convertAll(samples, c.in), c.out) << c.name;
    EXPECT_EQ(samples.heldBytes(), 0u) << c.name;
  }
}

// Packets end anywhere in a group: fed a byte at a time, each block comes
// out whole once its last byte is in.
TEST(LpcmSamples, GroupsRunOnAcrossPackets) {
  for (const auto& c : kRegroupings) {
    LpcmSamples samples(c.format);
    Bytes out;
    for (std::size_t i = 0; i < c.in.size(); ++i) {
      const auto piece = convertAll(samples, Bytes{c.in[i]});
      EXPECT_EQ(piece.empty(), i + 1 < c.in.size()) << c.name << " byte " << i;
      out.insert(out.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(out, c.out) << c.name;
  }
}

// 5.1 at 24 bits: ffmpeg decodes blocks of four frames (24 samples, 72
// bytes) as six groups of four, and drops an unfinished block at the end.
TEST(LpcmSamples, SixChannelsInBlocksOfFourFrames) {
  LpcmSamples samples({24, 48000, 6});
  Bytes block;
  Bytes expected;
  for (std::uint8_t g = 0; g < 6; ++g) {
    for (std::uint8_t k = 0; k < 4; ++k) block.insert(block.end(), {static_cast<std::uint8_t>(16 * g + k), 0xEE});
    for (std::uint8_t k = 0; k < 4; ++k) block.push_back(static_cast<std::uint8_t>(0x80 | (16 * g + k)));
    for (std::uint8_t k = 0; k < 4; ++k)
      expected.insert(expected.end(),
                      {static_cast<std::uint8_t>(0x80 | (16 * g + k)), 0xEE, static_cast<std::uint8_t>(16 * g + k)});
  }
  Bytes twice = block;
  twice.insert(twice.end(), block.begin(), block.end() - 1);  // the second block lacks its last byte
  EXPECT_EQ(convertAll(samples, twice), expected);
  EXPECT_EQ(samples.heldBytes(), 71u);
  EXPECT_TRUE(convertAll(samples, {}).empty());
}

// A run longer than a packet still comes out whole.
TEST(LpcmSamples, LongRun) {
  LpcmSamples samples({16, 48000, 2});
  Bytes in(200000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 7);
  const Bytes out = convertAll(samples, in);
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); i += 2) ASSERT_TRUE(out[i] == in[i + 1] && out[i + 1] == in[i]) << i;
}

}  // namespace
}  // namespace kx
