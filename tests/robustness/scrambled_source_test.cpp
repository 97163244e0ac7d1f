// Encrypted rips: packets whose PES_scrambling_control is not 00 can not be
// read, only carried. Read EVO warns once; Demux writes their payload and
// Rebuild copies their packs exactly as they are.
#include <algorithm>

#include "robustness_support.h"
#include "runs/demux_run.h"
#include "runs/rebuild_run.h"
#include "scan/pack_scanner.h"
#include "scan/read_evo_run.h"

namespace kx::test {
namespace {

TEST(ScrambledSource, PacketsAreDemuxedAndCopiedAsTheyAre) {
  const MuxedSource media(100000, 20000);
  // Byte 6 of a PES packet: 10, PES_scrambling_control (2 bits), priority,
  // alignment, copyright, original. Video gets 01, audio 11.
  Bytes scrambled = media.bytes;
  for (const auto& p : media.packets) scrambled[p.packet + 6] |= p.track == 0 ? 0x10 : 0x30;

  ScratchDir dir;
  Session s;
  const std::string source = dir.write("movie.EVO", scrambled);
  fs::create_directories(dir.at("out"));
  s.chooseSource(source);
  s.window.setEditText(Edit::Workdir, dir.at("out"));

  runReadEvo(s.ctx);
  runDemux(s.ctx);
  runRebuild(s.ctx);

  EXPECT_EQ(std::count(s.window.lines.begin(), s.window.lines.end(), kScrambledWarning), 1);
  EXPECT_EQ(readBytes(dir.at("out/movie") + kVideoOutput), media.video);
  EXPECT_EQ(readBytes(dir.at("out/movie") + kAudioOutput), media.audio);
  EXPECT_TRUE(readBytes(dir.at("out/movie.rebuilt.EVO")) == scrambled);
  EXPECT_TRUE(readBytes(source) == scrambled);
}

}  // namespace
}  // namespace kx::test
