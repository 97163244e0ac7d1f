// Demux of program streams built from known elementary streams: every output
// must equal the stream put in, byte for byte, and each sub-picture output
// the expected "SP" records.
#include <gtest/gtest.h>

#include <map>

#include "demux_support.h"
#include "fixtures/ffmpeg_media.h"
#include "fixtures/ps_builder.h"

namespace kx::test {
namespace {

using namespace kx::fixtures;

// Builds program streams in memory, saves them to a scratch folder, demuxes them through a session
// and compares the output folder with a list of these name and content pairs. Each test makes its
// elementary streams first, has mux() interleave them, and hands the saved source to
// expectOutputs(). Audio and video are expected back as put in, while sub-picture content is
// worked out from the builder and the packets that mux() placed.
struct Expected {
  std::string name;  // file name in the output folder
  Bytes bytes;
};

// Runs Read EVO and Demux on `source` into a fresh "out" folder and compares
// the folder with `expected`: no file more, none less, each byte for byte.
void expectOutputs(const ScratchDir& scratch, const std::string& source, const std::vector<Expected>& expected) {
  // create_directory() accepts a folder that is already there, so a second call on the same
  // ScratchDir would find the first call's files among the names. Use one ScratchDir per call.
  std::filesystem::create_directory(scratch.path / "out");
  DemuxSession session;
  session.run(source, scratch.at("out"));
  std::vector<std::string> names;
  for (const auto& e : expected) names.push_back(e.name);
  // Vector equality depends on order, and the callers list files by stream: movie.VC-1 stands
  // before movie.DD+, which sorts first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(scratch.names("out"), names);
  for (const auto& e : expected) {
    const Bytes got = readBytes(scratch.at("out/" + e.name));
    EXPECT_EQ(got.size(), e.bytes.size()) << e.name;
    // Compared inside EXPECT_TRUE so that a failure prints the file name instead of the byte
    // vectors.
    EXPECT_TRUE(got == e.bytes) << e.name << " differs from the stream put in";
  }
}

TEST(DemuxEvo, EveryStreamKindComesBackAsPutIn) {
  // All ten lengths differ, so an audio or video output filled from the wrong stream already fails
  // the size check.
  const Bytes vc1a = noiseWithStartCodes(300000, 1), vc1b = noiseWithStartCodes(40000, 2),
              eac3 = noiseWithStartCodes(30000, 3), dts = noiseWithStartCodes(20000, 4),
              lpcm = noiseWithStartCodes(25000, 5), mlp = noiseWithStartCodes(15000, 6),
              ac3 = noiseWithStartCodes(12000, 7), sub = noiseWithStartCodes(3000, 8),
              extSub = noiseWithStartCodes(2500, 9), sub21 = noiseWithStartCodes(900, 10);
  // On the 90 kHz clock the first stamp is 1 s and the step about 41.7 ms (3754 / 90000).
  const Stamps video{.first = 90000, .step = 3754, .every = 1, .dts = true};
  PsBuilder b;
  // The position in this list, counted from 0, is the track index that expectedSubpictureOutput()
  // takes below: 7 for 0x20 and 8 for 0x61. Inserting a stream earlier shifts both.
  const auto placed = mux(b, {{Kind::Vc1Video, 0x55, vc1a, video},
                              {Kind::Vc1Video, 0x56, vc1b, video},
                              {Kind::Eac3, 0xC0, eac3},
                              {Kind::Dts, 0x89, dts},
                              {Kind::Lpcm, 0xA2, lpcm},
                              {Kind::Mlp, 0xB3, mlp},
                              {Kind::Ac3, 0x84, ac3},
                              {Kind::Subpicture, 0x20, sub, {.first = 180000}, {}, 700},
                              {Kind::ExtSubpicture, 0x61, extSub, {.first = 270000}, {}, 600},
                              {Kind::Subpicture, 0x35, sub21, {}, {}, 300}});  // slot 21: no box, no file
  // Stops the test if smaller streams or a larger block would leave the block crossing untested.
  ASSERT_GT(b.bytes().size(), kBlockSize);                                     // payloads cross a block end
  ScratchDir scratch;
  b.save(scratch.at("movie.EVO"));

  // The audio number in a name matches the low three bits of the id: 0x89 gives 01, 0xA2 gives 02,
  // 0x84 gives 04. A file for 0x35 would fail the name comparison.
  expectOutputs(scratch, scratch.at("movie.EVO"),
                {{"movie.VC-1.stream.0.mpv", vc1a},
                 {"movie.VC-1.stream.1.mpv", vc1b},
                 {"movie.DD+.stream.00.mpa", eac3},
                 {"movie.DTSHD.stream.01.mpa", dts},
                 {"movie.LPCM.stream.02.mpa", lpcm},
                 {"movie.MLP.stream.03.mpa", mlp},
                 {"movie.DD.stream.04.mpa", ac3},
                 {"movie.Subpicture.00.sup", expectedSubpictureOutput(b, placed, 7)},
                 {"movie.Ext.Subpicture.01.sup", expectedSubpictureOutput(b, placed, 8)}});
}

// FEATURE_1.EVO carries the first half of each stream, FEATURE_2.EVO the
// rest: each output holds the whole stream.
TEST(DemuxEvo, TwoPartFeatureFillsEachOutputWithBothParts) {
  const Bytes vc1 = noiseWithStartCodes(200000, 11), eac3 = noiseWithStartCodes(40000, 12),
              sub = noiseWithStartCodes(4000, 13);
  // The middle rounds down, so with an odd size the second half is one byte longer and the two
  // still join to the whole.
  const auto half = [](const Bytes& whole, int part) {
    const auto middle = whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2);
    return part == 0 ? Bytes(whole.begin(), middle) : Bytes(middle, whole.end());
  };
  ScratchDir scratch;
  // Sub-picture outputs hold records, not the raw stream, so the expected content is gathered part
  // by part.
  Bytes subRecords;
  for (int part = 0; part < 2; ++part) {
    const Bytes v = half(vc1, part), a = half(eac3, part), s = half(sub, part);
    PsBuilder b;
    // The sub-picture stamps start at 90000 in the first part and at 990000 in the second, 1 s and
    // 11 s.
    const auto placed =
        mux(b, {{Kind::Vc1Video, 0x55, v, {.dts = true}},
                {Kind::Eac3, 0xC0, a},
                {Kind::Subpicture, 0x20, s, {.first = 90000u + 900000u * static_cast<unsigned>(part)}, {}, 500}});
    // Has to be worked out inside the loop, because `placed` describes this part's builder only;
    // index 2 is the sub-picture stream.
    const Bytes records = expectedSubpictureOutput(b, placed, 2);
    subRecords.insert(subRecords.end(), records.begin(), records.end());
    b.save(scratch.at(part == 0 ? "FEATURE_1.EVO" : "FEATURE_2.EVO"));
  }

  // Only the first part is named as the source; the second has to be picked up from the same
  // folder. Separate outputs for it would fail the name comparison.
  expectOutputs(scratch, scratch.at("FEATURE_1.EVO"),
                {{"FEATURE_1_2.VC-1.stream.0.mpv", vc1},
                 {"FEATURE_1_2.DD+.stream.00.mpa", eac3},
                 {"FEATURE_1_2.Subpicture.00.sup", subRecords}});
}

// The same with real streams that ffmpeg encoded, whose bytes are full of
// start-code-like patterns.
TEST(DemuxEvo, EncodedStreamsComeBackUnchanged) {
  // GTEST_SKIP returns from the test, so it must come before the first mediaFile() call.
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const Bytes mpeg2 = readBytes(mediaFile(Media::Mpeg2Video)), h264 = readBytes(mediaFile(Media::H264Video)),
              eac3 = readBytes(mediaFile(Media::Eac3)), ac3 = readBytes(mediaFile(Media::Ac3)),
              dts = readBytes(mediaFile(Media::Dts)), mlp = readBytes(mediaFile(Media::Mlp)),
              lpcm = readBytes(mediaFile(Media::Lpcm));
  PsBuilder b;
  mux(b, {{Kind::Mpeg2Video, 0xE0, mpeg2, {.dts = true}},
          {Kind::H264Video, 0xE3, h264, {.dts = true}},
          {Kind::Eac3, 0xC0, eac3},
          {Kind::Ac3, 0x81, ac3},
          {Kind::Dts, 0x8A, dts},
          {Kind::Mlp, 0xB3, mlp},
          {Kind::Lpcm, 0xA4, lpcm}});
  ScratchDir scratch;
  b.save(scratch.at("movie.EVO"));

  // 0xE3 is expected as H.264 stream 1 although it is the only H.264 stream here: the number
  // follows the id, not a count of the streams found.
  expectOutputs(scratch, scratch.at("movie.EVO"),
                {{"movie.MPEG-2.stream.0.mpv", mpeg2},
                 {"movie.H.264.stream.1.mpv", h264},
                 {"movie.DD+.stream.00.mpa", eac3},
                 {"movie.DD.stream.01.mpa", ac3},
                 {"movie.DTSHD.stream.02.mpa", dts},
                 {"movie.MLP.stream.03.mpa", mlp},
                 {"movie.LPCM.stream.04.mpa", lpcm}});
}

}  // namespace
}  // namespace kx::test
