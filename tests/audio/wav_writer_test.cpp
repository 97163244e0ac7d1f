/*
 * Checks the WAV header byte by byte, then the file a WavWriter leaves on disk. The header tests
 * call wavHeader() alone, so a data size of several GiB needs no such data, and pick the result
 * apart with field() and tag(). The writer tests go through create(), begin(), write() and
 * close(), or leave out the middle two, and look at the file only after close(), when its sizes
 * are filled in. The last test has ffprobe read the output, which does not depend on the offsets
 * written down here.
 */
#include "audio/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/error.h"
#include "fixtures/ffmpeg_media.h"
#include "fixtures/scratch_dir.h"

namespace kx {
namespace {

using fixtures::Bytes;
namespace fs = std::filesystem;

// Reads a little-endian number of up to eight bytes by starting at its last byte and shifting each
// earlier one in below: 80 BB 00 00 gives 0, 0, 0xBB, then 0xBB80, which is 48000. On a header
// that is too short, at() throws instead of reading past the end.
std::uint64_t field(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
  std::uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return v;
}
// The iterators are not bounds-checked, so four bytes must exist from `at` on.
std::string tag(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4)};
}

// Offsets: 0 RIFF/RF64, 12 JUNK/ds64 (28 bytes), 48 "fmt ", 56 its body, then "data".
TEST(WavHeader, PlainPcmUpToTwoChannelsOf16Bits) {
  const auto h = wavHeader({2, 48000, 16, 16}, 1000);
  ASSERT_EQ(h.size(), 80u);
  EXPECT_EQ(tag(h, 0), "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file: 80 - 8 = 72, plus data that is even
  // and so needs no pad byte.
  EXPECT_EQ(field(h, 4, 4), 72u + 1000u);
  EXPECT_EQ(tag(h, 8), "WAVE");
  EXPECT_EQ(tag(h, 12), "JUNK");
  EXPECT_EQ(field(h, 16, 4), 28u);
  EXPECT_EQ(tag(h, 48), "fmt ");
  EXPECT_EQ(field(h, 52, 4), 16u);
  EXPECT_EQ(field(h, 56, 2), 1u);       // WAVE_FORMAT_PCM
  EXPECT_EQ(field(h, 58, 2), 2u);       // channels
  EXPECT_EQ(field(h, 60, 4), 48000u);   // rate
  EXPECT_EQ(field(h, 64, 4), 192000u);  // bytes per second
  EXPECT_EQ(field(h, 68, 2), 4u);       // bytes per frame
  EXPECT_EQ(field(h, 70, 2), 16u);
  EXPECT_EQ(tag(h, 72), "data");
  EXPECT_EQ(field(h, 76, 4), 1000u);
}

TEST(WavHeader, ExtensibleWithChannelMaskAndValidBits) {
  struct Case {
    WavFormat format;
    std::uint32_t mask;
  };
  const Case cases[] = {
      {{6, 48000, 24, 20}, 0x3F},  // 20 bits in a 24-bit container
      {{2, 96000, 24, 24}, 0x3},
      {{1, 48000, 24, 24}, 0x4},
      {{8, 48000, 16, 16}, 0x63F},
  };
  for (const auto& c : cases) {
    const auto h = wavHeader(c.format, 0);
    ASSERT_EQ(h.size(), 104u);
    EXPECT_EQ(field(h, 52, 4), 40u);
    EXPECT_EQ(field(h, 56, 2), 0xFFFEu);
    EXPECT_EQ(field(h, 58, 2), c.format.channels);
    // Frames are measured in container bits: the 20-bit case takes 6 * 24 / 8 = 18 bytes per
    // frame, just as 24 valid bits would.
    EXPECT_EQ(field(h, 68, 2), c.format.channels * c.format.containerBits / 8u);
    EXPECT_EQ(field(h, 70, 2), c.format.containerBits);
    EXPECT_EQ(field(h, 72, 2), 22u);
    EXPECT_EQ(field(h, 74, 2), c.format.validBits);
    EXPECT_EQ(field(h, 76, 4), c.mask);
    EXPECT_EQ(field(h, 80, 4), 1u);  // the PCM sub-format GUID begins 01 00 00 00
    EXPECT_EQ(tag(h, 96), "data");
  }
}

TEST(WavHeader, Rf64PastFourGiB) {
  const WavFormat format{6, 48000, 24, 24};
  // The RIFF size is 96 bytes of header plus the data and its pad. This even data size gives
  // 0xFFFFFFFE; one byte more is odd, so its pad byte brings the sum to 0x100000000, one past what
  // 32 bits hold.
  const std::uint64_t fits = 0xFFFFFFFFull - 97;  // the RIFF size just fits
  EXPECT_EQ(tag(wavHeader(format, fits), 0), "RIFF");
  EXPECT_EQ(tag(wavHeader(format, fits + 1), 0), "RF64");  // with its pad byte
  const std::uint64_t data = 5ull << 30;
  const auto h = wavHeader(format, data);
  EXPECT_EQ(tag(h, 0), "RF64");
  EXPECT_EQ(field(h, 4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(tag(h, 12), "ds64");
  EXPECT_EQ(field(h, 20, 8), 96 + data);  // RIFF size
  EXPECT_EQ(field(h, 28, 8), data);       // data size
  // 5 GiB is not a whole number of 18-byte frames; the division drops the partial one.
  EXPECT_EQ(field(h, 36, 8), data / 18);  // sample frames
  EXPECT_EQ(field(h, 100, 4), 0xFFFFFFFFu);
}

TEST(WavWriter, OddDataIsPaddedAndTheHeaderWrittenAtClose) {
  const fixtures::ScratchDir dir;
  WavWriter wav;
  wav.create(dir.at("mono.wav"));
  wav.begin({1, 48000, 24, 24});
  wav.write(Bytes{1, 2, 3});
  wav.close();
  const Bytes file = fixtures::readBytes(dir.at("mono.wav"));
  ASSERT_EQ(file.size(), 104u + 4);
  // The data size counts the 3 bytes written without the pad, while the RIFF size below includes
  // it: 96 + 3 + 1 = 100.
  EXPECT_EQ(field(file, 100, 4), 3u);
  EXPECT_EQ(field(file, 4, 4), file.size() - 8);
  EXPECT_EQ(Bytes(file.begin() + 104, file.end()), (Bytes{1, 2, 3, 0}));
}

TEST(WavWriter, NeverBegunIsAnEmptyWav) {
  const fixtures::ScratchDir dir;
  WavWriter wav;
  wav.create(dir.at("empty.wav"));
  wav.close();
  const Bytes file = fixtures::readBytes(dir.at("empty.wav"));
  EXPECT_EQ(file, wavHeader(WavFormat{}, 0));
}

#ifndef _WIN32
TEST(WavWriter, FullDiskNamesTheFile) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  WavWriter wav;
  wav.create("/dev/full");
  wav.begin({2, 48000, 16, 16});
  wav.write(Bytes(4000, 1));
  // Only close() stands inside the try, so an error thrown earlier, by begin() or write(), would
  // fail the test.
  try {
    wav.close();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("Stream write error: \"/dev/full\"."), std::string::npos) << e.what();
  }
}
#endif

// ffprobe's reading of what we write (it does not show the valid bits): the
// format fields, and the size of an
// RF64 file past 4 GiB (a sparse file, so nothing is written).
std::string probe(const std::string& path) {
  const std::string out = path + ".probe";
  fixtures::runTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate,duration",
                     "-of", "default=nw=1", path},
                    out);
  return fixtures::readText(out);
}

TEST(WavWriter, FfprobeReadsWhatIsWritten) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const fixtures::ScratchDir dir;
  WavWriter wav;
  wav.create(dir.at("six.wav"));
  wav.begin({6, 48000, 24, 20});
  // 4800 frames of 18 bytes last 0.1 s at 48 kHz.
  wav.write(Bytes(18 * 4800, 0));
  wav.close();
  EXPECT_EQ(probe(dir.at("six.wav")), "codec_name=pcm_s24le\nsample_rate=48000\nchannels=6\nduration=0.100000\n");

  const std::uint64_t data = 4'831'838'208;  // 4.5 GiB: 25165.824 s of 16-bit stereo at 48 kHz
  const std::string big = dir.at("big.wav");
  fixtures::writeBytes(big, wavHeader({2, 48000, 16, 16}, data));
  // Grows the file to the length its header claims, 80 header bytes plus the data.
  fs::resize_file(big, 80 + data);
  EXPECT_NE(probe(big).find("duration=25165.824000"), std::string::npos) << probe(big);
}

}  // namespace
}  // namespace kx
