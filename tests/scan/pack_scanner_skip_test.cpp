// runPass() reads past the bytes outside packets up to the next 0x01 in one
// step; runPassByteByByte() takes every such byte through the byte rules. Both
// must leave the same log, stream tables, frame counts and output files, on
// well-formed program streams and on damaged ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fixtures/ps_builder.h"
#include "fixtures/scratch_dir.h"
#include "scan/pack_scanner.h"
#include "model/boxes.h"
#include "model/headless_window.h"
#include "model/program_state.h"

namespace kx::test {
namespace {

using namespace kx::fixtures;

// Elementary-stream bytes rich in the bytes the scanner reacts to, so that
// damage easily makes start codes and headers out of them.
Bytes esBytes(std::mt19937& random, std::size_t size) {
  static constexpr std::uint8_t kPicks[] = {0x00, 0x00, 0x00, 0x01, 0x01, 0x09, 0x0D, 0xBA, 0xBB, 0xBD,
                                            0xBE, 0xE0, 0xE2, 0xFD, 0xC0, 0x20, 0x80, 0x55, 0xFF};
  Bytes bytes(size);
  for (auto& b : bytes)
    b = random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : kPicks[random() % std::size(kPicks)];
  return bytes;
}

// A muxed stream over more than one 256 KiB block, then damaged: bytes
// overwritten, zero runs and start codes dropped in anywhere.
Bytes damagedStream(std::mt19937& random, int damage) {
  const Bytes video = esBytes(random, 200000 + random() % 200000), vc1 = esBytes(random, 30000),
              eac3 = esBytes(random, 40000), dts = esBytes(random, 30000), lpcm = esBytes(random, 20000),
              mlp = esBytes(random, 10000), sub = esBytes(random, 9000), ext = esBytes(random, 5000);
  PsBuilder b;
  mux(b,
      {{Kind::H264Video, 0xE2, video, {.every = 7, .dts = true}},
       {Kind::Vc1Video, 0x56, vc1, {.every = 3, .dts = true}, 0x61E8},
       {Kind::Eac3, 0xC0, eac3},
       {Kind::Dts, 0x89, dts, {.every = 2}},
       {Kind::Lpcm, 0xA2, lpcm},
       {Kind::Mlp, 0xB3, mlp},
       {Kind::Subpicture, 0x21, sub, {.every = 4}, std::nullopt, 700},
       {Kind::ExtSubpicture, 0x60, ext, {.every = 0}}},
      {.navEvery = 40});
  Bytes bytes = b.bytes();
  for (int k = 0; k < damage; ++k) {
    const std::size_t at = random() % (bytes.size() - 8);
    switch (random() % 4) {
      case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
      case 1: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), random() % 6, 0x00); break;
      case 2: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), {0x00, 0x00, 0x01}); break;
      default:
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + random() % 8));
        break;
    }
  }
  return bytes;
}

// What a pass leaves behind.
struct PassResult {
  std::vector<std::string> log;
  std::array<std::int32_t, 16> video{}, audio{};
  std::array<std::int32_t, 32> subpictures{};
  std::array<std::int32_t, 2> frames{};
  std::vector<Bytes> outputs;

  bool operator==(const PassResult&) const = default;
};

using Pass = void (*)(PassMode, RunContext);

PassResult resultOf(Pass pass, PassMode mode, const std::string& source, const ScratchDir& dir) {
  ProgramState state;
  HeadlessWindow window;
  RunContext ctx{state, window};
  if (mode == PassMode::Demux) {
    for (int box = 0; box < kBoxCount; ++box) window.setBoxChecked(box, true);
    for (int output = 0; output < kOutputCount; ++output) {
      state.outputs[static_cast<std::size_t>(output)] = std::make_unique<OutputFile>();
      state.outputs[static_cast<std::size_t>(output)]->create(dir.at("out" + std::to_string(output)));
    }
  }
  state.selection = takeSelection(window);
  state.source.open(source);
  pass(mode, ctx);
  state.source.close();
  state.closeOutputs();

  PassResult result{window.lines, state.videoIds, state.audioIds, state.subpictureIds, state.frameCounts, {}};
  if (mode == PassMode::Demux)
    for (int output = 0; output < kOutputCount; ++output)
      result.outputs.push_back(readBytes(dir.at("out" + std::to_string(output))));
  return result;
}

TEST(PackScannerSkip, ReadingPastInOneStepChangesNothing) {
  std::mt19937 random(8);
  ScratchDir dir;
  for (int round = 0; round < 12; ++round) {
    // Round 0 is undamaged; the last rounds are pure noise.
    const Bytes bytes = round < 10 ? damagedStream(random, round * round * 20) : esBytes(random, 300000);
    const std::string source = dir.write("source.EVO", bytes);
    for (const PassMode mode : {PassMode::Scan, PassMode::Demux}) {
      const PassResult fast = resultOf(runPass, mode, source, dir);
      const PassResult reference = resultOf(runPassByteByByte, mode, source, dir);
      ASSERT_EQ(fast, reference) << "round " << round << (mode == PassMode::Scan ? ", scan" : ", demux");
      if (round == 0) {
        ASSERT_GE(fast.frames[0] + fast.frames[1], 1);                        // the comparison saw counted frames
        ASSERT_EQ(std::count(fast.audio.begin(), fast.audio.end(), -1), 12);  // and all four audio streams
      }
    }
  }
}

TEST(PackScannerSkip, AStartCodeMadeWithThePayloadsFirstByteIsStillFound) {
  // A payload run passes only its first byte through recentBytes. Here that
  // byte is 00 and the packet ends in 55; the next bytes 00 01 E1 then make
  // 00 00 01 E1 in the window, though the file never holds 00 00 01 E1.
  //   00 00 01 E0 00 05 81 00 00 | 00 55 | 00 01 E1 00 05 81 00 00 | 77 78
  const Bytes source =
      joined({pesPacket(0xE0, {}, {0x00, 0x55}), {0x00}, {0x01, 0xE1, 0x00, 0x05, 0x81, 0x00, 0x00, 0x77, 0x78}});
  ScratchDir dir;
  const std::string path = dir.write("source.EVO", source);
  const PassResult fast = resultOf(runPass, PassMode::Scan, path, dir);
  EXPECT_EQ(fast, resultOf(runPassByteByByte, PassMode::Scan, path, dir));
  EXPECT_EQ(fast.video[1], 0xE1);
}

}  // namespace
}  // namespace kx::test
