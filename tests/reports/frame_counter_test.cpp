#include "reports/frame_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <vector>

namespace kx {
namespace {

// The rule the fast search must match exactly: shift every byte through a
// window that starts at zero.
std::int32_t byteByByte(const std::vector<std::uint8_t>& data, std::uint32_t code) {
  std::uint32_t window = 0;
  std::int32_t found = 0;
  for (std::uint8_t b : data) found += (window = (window << 8) | b) == code;
  return found;
}

TEST(CountFrames, CountsThePictureStartCodeOfEachVideoType) {
  const struct {
    VideoType type;
    std::vector<std::uint8_t> payload;
    int frames;
  } cases[] = {
      {VideoType::Mpeg2, {0, 0, 1, 0}, 1},
      {VideoType::Mpeg2, {1, 0, 9, 0, 0, 1, 0, 0, 0, 1, 0}, 3},  // 01 00 at the start completes a code
      {VideoType::Mpeg2, {0, 1, 0}, 1},
      {VideoType::Mpeg2, {7, 1, 0}, 0},
      {VideoType::H264, {0, 0, 1, 9, 0xF0, 0, 0, 1, 0x29, 0, 0, 0, 1, 9}, 2},  // nal_ref_idc 1 is not counted
      {VideoType::Vc1, {0, 0, 1, 0x0D, 0, 0, 1, 0x0C, 0, 0, 1, 0x0D}, 2},      // field start codes are not counted
      {VideoType::Vc1, {0, 0, 1}, 0},
  };
  for (const auto& c : cases) {
    std::array<std::int32_t, 2> counts{0, 7};
    StartCodeWindows windows{};
    countFrames(c.payload, 0, c.type, windows, counts);
    EXPECT_EQ(counts[0], c.frames);
    EXPECT_EQ(counts[1], 7);
  }
}

TEST(CountFrames, AStartCodeCutBetweenRunsOfASlotCountsOnce) {
  // Each case: the runs of one slot in a pass, in order.
  const struct {
    std::vector<std::vector<std::uint8_t>> runs;
    int frames;
  } cases[] = {
      {{{0x55, 0, 0}, {1, 0, 0x55}}, 1},  // cut after 00 00
      {{{0x55, 0}, {0, 1, 0}}, 1},        // after 00
      {{{0x55, 0, 0, 1}, {0, 0x55}}, 1},  // after 00 00 01
      {{{0, 0}, {1}, {0}}, 1},            // over three runs
      {{{0x55, 0x55}, {1, 0, 0x55}}, 0},  // 01 00 behind other bytes is no picture
      {{{0x55, 0x55}, {0, 1, 0}}, 0},     // nor 00 01 00
      {{{0, 0, 1, 0}, {0, 0, 1, 0, 0, 0}, {1, 0}}, 3},
  };
  for (const auto& c : cases) {
    std::array<std::int32_t, 2> counts{0, 0};
    StartCodeWindows windows{};
    for (const auto& run : c.runs) {
      countFrames(run, 1, VideoType::Mpeg2, windows, counts);
      // The other slot's runs between them change nothing.
      const std::uint8_t other[] = {0, 0, 1, 0, 0x55, 0, 0};
      countFrames(other, 0, VideoType::Mpeg2, windows, counts);
    }
    EXPECT_EQ(counts[1], c.frames) << "case " << (&c - cases);
  }
}

TEST(CountFrames, RunsInAnyCutMatchTheByteRuleOverTheWhole) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> data(random() % 400);
    for (auto& b : data) b = static_cast<std::uint8_t>(std::array{0, 0, 0, 1, 9, 0x0D, 0x55}[random() % 7]);
    for (const std::uint8_t code : std::array<std::uint8_t, 3>{0x00, 0x09, 0x0D}) {
      std::uint32_t window = 0;
      std::int32_t found = 0;
      for (std::size_t at = 0; at < data.size();) {
        const std::size_t length = std::min<std::size_t>(data.size() - at, random() % 80);
        found += countStartCodesAfter(window, std::span(data).subspan(at, length), code);
        at += length;
      }
      ASSERT_EQ(found, byteByByte(data, 0x00000100u | code)) << "round " << round;
    }
  }
}

TEST(CountFrames, FastSearchMatchesTheByteRuleOnRandomData) {
  std::mt19937 random(42);
  for (int round = 0; round < 2000; ++round) {
    // Few distinct byte values, so start codes are frequent.
    std::vector<std::uint8_t> data(random() % 64);
    for (auto& b : data) b = static_cast<std::uint8_t>(std::array{0, 0, 0, 1, 9, 0x0D, 0xFF}[random() % 7]);
    for (int code : {0x00, 0x09, 0x0D})
      ASSERT_EQ(countStartCodes(data, static_cast<std::uint8_t>(code)),
                byteByByte(data, 0x00000100u | static_cast<std::uint32_t>(code)));
  }
}

TEST(CountFrames, EverySearchMatchesTheByteRuleAcrossItsStrides) {
  // Coded video is mostly bytes other than 00 and 01: the wide searches step
  // 32 or 64 places at a time and take the rest narrowly or in one masked
  // step. Start codes are put anywhere in a step, at the edges between steps
  // and at the end of the run, with the zeros before them cut short now and
  // then.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> data(random() % 300);
    for (auto& b : data) b = static_cast<std::uint8_t>(2 + random() % 254);
    for (int codes = static_cast<int>(random() % 5); codes > 0 && data.size() >= 4; --codes) {
      const std::size_t at = random() % (data.size() - 3);
      const std::uint8_t code = std::array<std::uint8_t, 3>{0x00, 0x09, 0x0D}[random() % 3];
      const std::uint8_t pattern[] = {0x00, 0x00, 0x01, code};
      for (std::size_t k = random() % 3; k < 4; ++k) data[at + k] = pattern[k];
    }
    for (const auto search :
         {StartCodeSearch::Narrow, StartCodeSearch::Sse2, StartCodeSearch::Avx2, StartCodeSearch::Avx512}) {
      if (!searchAvailable(search)) continue;
      for (const std::uint8_t code : std::array<std::uint8_t, 3>{0x00, 0x09, 0x0D})
        ASSERT_EQ(countStartCodes(data, code, search), byteByByte(data, 0x00000100u | code))
            << "round " << round << ", search " << static_cast<int>(search);
    }
  }
}

}  // namespace
}  // namespace kx
