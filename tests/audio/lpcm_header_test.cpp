#include "audio/lpcm_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx {
namespace {

struct HeaderCase {
  std::uint32_t bytes;   // the three header bytes
  const char* expected;  // lpcmFormatText, or the fault
};

// Byte 1: quantisation(2) frequency(2) reserved(1) channels - 1(3). Bytes 0
// and 2 (frame number, dynamic range) say nothing of the format.
constexpr HeaderCase kHeaders[] = {
    {0x000180, "16 bits, 48000 Hz, 2 channels"},
    {0x1F0080, "16 bits, 48000 Hz, 1 channel"},  // frame number 31, emphasis off
    {0x0C5380, "20 bits, 96000 Hz, 4 channels"},
    {0x0C9180, "24 bits, 96000 Hz, 2 channels"},
    {0x0C8580, "24 bits, 48000 Hz, 6 channels"},
    {0x00A700, "24 bits, 44100 Hz, 8 channels"},
    {0x000F80, "16 bits, 48000 Hz, 8 channels"},  // the reserved bit set: not a format of its own
    {0x00C180, "reserved quantisation"},
    {0x00F180, "reserved quantisation"},
    {0x003180, "reserved sampling frequency"},
    {0x00B180, "reserved sampling frequency"},
};

TEST(LpcmHeader, ReadsQuantisationFrequencyAndChannels) {
  for (const auto& c : kHeaders) {
    const LpcmHeader header = readLpcmHeader(c.bytes);
    const std::string got = header.usable() ? lpcmFormatText(header.format) : header.fault;
    EXPECT_EQ(got, c.expected) << std::hex << c.bytes;
  }
}

TEST(LpcmHeader, EveryChannelCount) {
  for (std::uint32_t field = 0; field < 8; ++field)
    EXPECT_EQ(readLpcmHeader(0x8000 | field << 8).format.channels, field + 1);
}

struct Lines : LogSink {
  void log(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

TEST(LpcmHeader, DetailLine) {
  Lines log;
  reportLpcm(0x0C9180, 1, log);
  reportLpcm(0x00C180, 3, log);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"   Stream 1 is LPCM, 24 bits, 96000 Hz, 2 channels",
                                                 "   Stream 3 is LPCM, reserved quantisation"}));
}

}  // namespace
}  // namespace kx
