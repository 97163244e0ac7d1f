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

Bytes lpcmPacket(std::uint8_t subId, std::uint8_t format, std::uint64_t pts, const Bytes& samples) {
  return pesPacket(0xBD, {.pts = pts}, joined({{subId, 1, 0, 4, 0x00, format, 0x80}, samples}));
}

Bytes swappedPairs(Bytes bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

struct DemuxWav : ::testing::Test, HeadlessSession {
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
  Bytes wavSamples(const std::string& name) const {
    const Bytes file = readBytes(out(name));
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(wavHeader({}, 0).size()), file.end());
  }
};

// A change of format closes the WAV where it is; the rest of the stream,
// back to the first format or not, is its raw payload, beginning with the
// last two bytes of the packet before, half a block of samples.
TEST_F(DemuxWav, AFormatChangeLeavesTheRestRaw) {
  const Bytes a = noiseWithoutStartCodes(400, 1), b = noiseWithoutStartCodes(406, 2);
  const Bytes c = noiseWithoutStartCodes(360, 3), d = noiseWithoutStartCodes(200, 4);
  demux(packsOf({lpcmPacket(0xA0, k16Bits48kStereo, 9000, a), lpcmPacket(0xA0, k16Bits48kStereo, 9600, b),
                 lpcmPacket(0xA0, k24Bits96kStereo, 189000, c), lpcmPacket(0xA0, k16Bits48kStereo, 190000, d)}));
  EXPECT_EQ(window.lines, (std::vector<std::string>{
                              "Opening file movie.EVO",
                              "File size: 0 Mbytes.",
                              "Creating " + out("movie.LPCM.stream.00.wav"),
                              "LPCM.stream.00: the format changes from 16 bits, 48000 Hz, 2 channels to 24 bits, "
                              "96000 Hz, 2 channels in the packet at PTS 0002E248 (0:00:02); the rest of the stream "
                              "is written as raw data.",
                              "Creating " + out("movie.LPCM.stream.00.mpa"),
                              "Done.",
                              "",
                          }));
  EXPECT_EQ(wavSamples("movie.LPCM.stream.00.wav"), swappedPairs(joined({a, Bytes(b.begin(), b.end() - 2)})));
  EXPECT_EQ(readBytes(out("movie.LPCM.stream.00.mpa")), joined({Bytes(b.end() - 2, b.end()), c, d}));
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
  EXPECT_EQ(window.lines.at(3), "LPCM.stream.00: the last 4 bytes are less than a block of samples and are left out "
                                "of the WAV.");
  const Bytes expected = ffmpegSamples(dir.at("movie.EVO"), "0:a:0");
  ASSERT_EQ(expected.size(), 3000u / 10 * 4 * 4);
  EXPECT_TRUE(ffmpegSamples(out("movie.LPCM.stream.00.wav"), "0:a:0") == expected);
}

}  // namespace
}  // namespace kx
