// Demux with "LPCM as WAV": each LPCM stream becomes a WAV, and what can not
// be converted is left raw with a line in the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/wav_writer.h"
#include "fixtures/ffmpeg_media.h"
#include "fixtures/headless_session.h"
#include "fixtures/noise.h"
#include "fixtures/ps_builder.h"
#include "fixtures/scratch_dir.h"
#include "runs/demux_run.h"

namespace kx {
namespace {

using namespace kx::fixtures;

// Byte 1 of the LPCM header: quantisation(2) frequency(2) reserved(1) channels - 1(3).
constexpr std::uint8_t k16Bits48kStereo = 0x01;
constexpr std::uint8_t k20Bits48kStereo = 0x41;
constexpr std::uint8_t k24Bits96kStereo = 0x91;
constexpr std::uint8_t kReservedQuantisation = 0xC1;
constexpr std::uint8_t k16Bits48k6Channels = 0x05;
constexpr std::uint8_t kReservedQuantisation6Channels = 0xC5;
constexpr std::uint8_t kReservedFrequency6Channels = 0x35;

Bytes lpcmPacket(std::uint8_t subId, std::uint8_t format, std::uint64_t pts, const Bytes& samples) {
  return pesPacket(0xBD, {.pts = pts}, joined({{subId, 1, 0, 4, 0x00, format, 0x80}, samples}));
}

Bytes swappedPairs(Bytes bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

// A session of its own and a folder of its own for each Demux.
struct WavDemux : HeadlessSession {
  ScratchDir dir{"kx-demux-wav-"};

  void demux(const Bytes& source) {
    window.setEditText(Edit::Workdir, dir.path.string());
    window.setOption(OptionBox::Details, false);
    window.setOption(OptionBox::LpcmAsWav, true);
    readEvo(dir.write("movie.EVO", source));
    window.lines.clear();
    runDemux(ctx);
  }
  std::string out(const std::string& name) const { return dir.at(name); }
  // Of a 16-bit WAV: past 2 channels its header is the longer extensible one.
  Bytes wavSamples(const std::string& name, std::uint16_t channels = 2) const {
    const Bytes file = readBytes(out(name));
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(wavHeader({.channels = channels}, 0).size()), file.end());
  }
};

struct DemuxWav : ::testing::Test, WavDemux {};

// A change of format, or a reserved code, closes the WAV where it is; the
// rest of the stream, back to the first format or not, is its raw payload,
// beginning with the bytes of the packet before that were held back as an
// unfinished block of samples (16 bits, 6 channels: blocks of 12 bytes).
TEST(DemuxWavRest, WhatEndsTheWavLeavesTheRestRaw) {
  struct Case {
    const char* name;
    std::uint8_t format;
    std::uint16_t channels;
    std::size_t secondPacket;  // bytes of the packet before the one that ends the WAV
    std::size_t held;
    std::uint8_t ending;
    std::string why;
  };
  const Case cases[] = {
      {"format change", k16Bits48kStereo, 2, 406, 2, k24Bits96kStereo,
       "the format changes from 16 bits, 48000 Hz, 2 channels to 24 bits, 96000 Hz, 2 channels"},
      {"reserved quantisation", k16Bits48k6Channels, 6, 410, 6, kReservedQuantisation6Channels,
       "reserved quantisation"},
      {"reserved sampling frequency", k16Bits48k6Channels, 6, 410, 6, kReservedFrequency6Channels,
       "reserved sampling frequency"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WavDemux run;
    const Bytes a = noiseWithoutStartCodes(400, 1), b = noiseWithoutStartCodes(k.secondPacket, 2);
    const Bytes c = noiseWithoutStartCodes(360, 3), d = noiseWithoutStartCodes(200, 4);
    run.demux(packsOf({lpcmPacket(0xA0, k.format, 9000, a), lpcmPacket(0xA0, k.format, 9600, b),
                       lpcmPacket(0xA0, k.ending, 189000, c), lpcmPacket(0xA0, k.format, 190000, d)}));
    EXPECT_EQ(run.window.lines,
              (std::vector<std::string>{
                  "Opening file movie.EVO",
                  "File size: 0 Mbytes.",
                  "Creating " + run.out("movie.LPCM.stream.00.wav"),
                  "LPCM.stream.00: " + k.why +
                      " in the packet at PTS 0002E248 (0:00:02); the rest of the stream is written as raw data.",
                  "Creating " + run.out("movie.LPCM.stream.00.mpa"),
                  "Done.",
                  "",
              }));
    const auto held = static_cast<std::ptrdiff_t>(k.held);
    EXPECT_EQ(run.wavSamples("movie.LPCM.stream.00.wav", k.channels),
              swappedPairs(joined({a, Bytes(b.begin(), b.end() - held)})));
    EXPECT_EQ(readBytes(run.out("movie.LPCM.stream.00.mpa")), joined({Bytes(b.end() - held, b.end()), c, d}));
  }
}

// A reserved code in the first header leaves the whole stream raw; other
// kinds of audio are written raw as always, and no WAV is made for them.
TEST_F(DemuxWav, WhatIsNotConvertibleLpcmStaysRaw) {
  const Bytes lpcm = noiseWithoutStartCodes(300, 5), ac3 = {0x0B, 0x77, 1, 2, 3};
  demux(packsOf({lpcmPacket(0xA1, kReservedQuantisation, 0x2000, lpcm),
                 pesPacket(0xBD, {.pts = 0x2000}, joined({{0x80, 1, 0, 1}, ac3}))}));
  EXPECT_EQ(window.lines, (std::vector<std::string>{
                              "Opening file movie.EVO",
                              "File size: 0 Mbytes.",
                              "LPCM.stream.01: reserved quantisation in the packet at PTS 00002000 (0:00:00); the "
                              "stream is written as raw data.",
                              "Creating " + out("movie.LPCM.stream.01.mpa"),
                              "Creating " + out("movie.DD.stream.00.mpa"),
                              "Done.",
                              "",
                          }));
  EXPECT_EQ(readBytes(out("movie.LPCM.stream.01.mpa")), lpcm);
  EXPECT_EQ(readBytes(out("movie.DD.stream.00.mpa")), ac3);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"movie.DD.stream.00.mpa", "movie.EVO", "movie.LPCM.stream.01.mpa"}));
}

// 20-bit samples, which ffmpeg can not encode: the builder's packets, cut
// anywhere in a sample group, read by ffmpeg's pcm_dvd decoder and by it
// again from the WAV. An unfinished group at the end is left out, as ffmpeg
// leaves it.
TEST_F(DemuxWav, TwentyBitSamplesAreFfmpegs) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const Bytes a = noiseWithoutStartCodes(1003, 6), b = noiseWithoutStartCodes(995, 7);
  const Bytes c = noiseWithoutStartCodes(1006, 8);
  Bytes source = packsOf({lpcmPacket(0xA0, k20Bits48kStereo, 90000, a), lpcmPacket(0xA0, k20Bits48kStereo, 91500, b),
                          lpcmPacket(0xA0, k20Bits48kStereo, 93000, c)});
  demux(source);
  EXPECT_EQ(window.lines.at(3),
            "LPCM.stream.00: the last 4 bytes are less than a block of samples and are left out "
            "of the WAV.");
  const Bytes expected = ffmpegSamples(dir.at("movie.EVO"), "0:a:0");
  ASSERT_EQ(expected.size(), 3000u / 10 * 4 * 4);
  EXPECT_TRUE(ffmpegSamples(out("movie.LPCM.stream.00.wav"), "0:a:0") == expected);
}

}  // namespace
}  // namespace kx
