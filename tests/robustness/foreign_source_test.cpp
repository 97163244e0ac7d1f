// Files that are no program stream, dropped on the window by mistake: every
// run names what the file looks like in one warning line before its pass,
// then runs as on any other file; random bytes never pass for encrypted
// packets. EVO and VOB files get no such line.
#include <random>

#include "fixtures/ffmpeg_media.h"
#include "robustness_support.h"
#include "runs/demux_run.h"
#include "runs/rebuild_run.h"
#include "scan/pack_scanner.h"
#include "scan/read_evo_run.h"
#include "scan/source_check.h"

namespace kx::test {
namespace {

std::string warningFor(const std::string& name, const std::string& kind) {
  return "Warning: \"" + name + "\" is not an MPEG program stream (" + kind + "); what follows may be noise.";
}

bool isForeignWarning(const std::string& line) { return line.starts_with("Warning: \"") && line.ends_with("noise."); }

std::size_t foreignWarnings(const std::vector<std::string>& lines) {
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), isForeignWarning));
}

// 0.4 seconds of MPEG-2 video in another container; `formatOptions` follow -c:v.
void makeClip(const std::string& path, const std::vector<std::string>& formatOptions) {
  std::vector<std::string> cmd{
      "ffmpeg", "-nostdin",  "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.4",
      "-c:v",   "mpeg2video"};
  cmd.insert(cmd.end(), formatOptions.begin(), formatOptions.end());
  cmd.push_back(path);
  ASSERT_EQ(fixtures::runTool(cmd), 0) << path;
}

struct Clip {
  const char* name;
  std::vector<std::string> formatOptions;
  const char* kind;
};
const Clip kClips[] = {
    {"clip.mkv", {"-f", "matroska"}, "it looks like a Matroska or WebM file"},
    {"clip.mp4", {"-f", "mp4"}, "it looks like an MP4 or QuickTime file"},
    {"clip.ts", {"-f", "mpegts"}, "it looks like an MPEG transport stream with 188-byte packets"},
    {"clip.m2ts",
     {"-f", "mpegts", "-mpegts_m2ts_mode", "1"},
     "it looks like an MPEG transport stream with 192-byte packets"},
};

TEST(ForeignSource, ReadEvoNamesWhatAFileMadeByFfmpegLooksLike) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  ScratchDir dir;
  for (const auto& clip : kClips) {
    makeClip(dir.at(clip.name), clip.formatOptions);
    Session s;
    s.chooseSource(dir.at(clip.name));
    runReadEvo(s.ctx);
    ASSERT_GE(s.window.lines.size(), 4u) << clip.name;
    EXPECT_EQ(std::vector<std::string>(s.window.lines.begin(), s.window.lines.begin() + 3),
              (std::vector<std::string>{"Opening file " + std::string(clip.name), "File size: 0 Mbytes.",
                                        warningFor(clip.name, clip.kind)}));
    EXPECT_EQ(foreignWarnings(s.window.lines), 1u) << clip.name;
    EXPECT_EQ(s.window.lines.end()[-2], "Done.") << clip.name;
  }
}

// kestrix-cli logs the same line, before Read EVO and again before Demux or
// Rebuild, and a warning does not change the exit status.
TEST(ForeignSource, KestrixCliWarnsBeforeEachRunAndExitsWithZero) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  ScratchDir dir;
  makeClip(dir.at("clip.ts"), kClips[2].formatOptions);
  const std::string warning = warningFor("clip.ts", kClips[2].kind);
  const struct {
    const char* command;
    std::size_t warnings;
  } cases[] = {{"scan", 1}, {"demux", 2}, {"rebuild", 2}};
  for (const auto& c : cases) {
    std::vector<std::string> args{c.command, "clip.ts"};
    if (c.warnings == 2) args.insert(args.end(), {"--output-dir", "."});
    const CliResult r = runCli(args, dir.path.string());
    EXPECT_EQ(r.status, 0) << c.command << ": " << r.err;
    const auto lines = linesOf(r.out);
    EXPECT_EQ(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), warning)), c.warnings) << c.command;
    for (std::size_t k = 1; k < lines.size(); ++k) {
      if (lines[k] != warning) continue;
      EXPECT_EQ(lines[k - 1], "File size: 0 Mbytes.") << c.command;
    }
  }
}

// Random bytes in which a private stream 1 packet happens to stand, flags
// byte 0x31: scrambling bits set, but no '10' and no pack around it.
TEST(ForeignSource, RandomBytesAreOfUnknownKindAndHoldNoScrambledPackets) {
  std::mt19937 random(20);
  Bytes bytes(65536);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  const Bytes packet = {0x00, 0x00, 0x01, 0xBD, 0x00, 0x0B, 0x31, 0x00, 0x00,
                        0x80, 0x01, 0x00, 0x01, 0x0B, 0x77, 0x00, 0x00};
  std::copy(packet.begin(), packet.end(), bytes.begin() + 30000);
  ScratchDir dir;
  Session s;
  s.chooseSource(dir.write("random.EVO", bytes));
  runReadEvo(s.ctx);
  EXPECT_EQ(s.window.lines.at(2), warningFor("random.EVO", "its kind is unknown"));
  EXPECT_EQ(std::count(s.window.lines.begin(), s.window.lines.end(), kScrambledWarning), 0);
  EXPECT_EQ(s.foundLines(), std::vector<std::string>{"DD audio stream 0 found!"});  // the scan itself is unchanged
}

// Each part of a two-part feature is looked at before its own pass.
TEST(ForeignSource, ASecondPartThatIsNoProgramStreamIsNamedAfterContinueOn) {
  const MuxedSource media(50000, 10000);
  ScratchDir dir;
  dir.write("FEATURE_1.EVO", media.bytes);
  dir.write("FEATURE_2.EVO", Bytes(100000, 0x47));
  fs::create_directories(dir.at("out"));
  const std::string warning =
      warningFor("FEATURE_2.EVO", "it looks like an MPEG transport stream with 188-byte packets");
  const struct {
    const char* name;
    void (*click)(RunContext);
  } runs[] = {{"Read EVO", runReadEvo}, {"Demux", runDemux}, {"Rebuild", runRebuild}};
  Session s;
  s.chooseSource(dir.at("FEATURE_1.EVO"));
  s.window.setEditText(Edit::Workdir, dir.at("out"));
  for (const auto& run : runs) {
    s.window.lines.clear();
    if (run.click == runDemux) s.window.setBoxChecked(audioBox(0), true);
    run.click(s.ctx);
    const auto& lines = s.window.lines;
    const auto continued = std::find(lines.begin(), lines.end(), "Continue on FEATURE_2.EVO");
    ASSERT_NE(continued, lines.end()) << run.name;
    EXPECT_EQ(continued[1], warning) << run.name;
    EXPECT_EQ(foreignWarnings(lines), 1u) << run.name;
  }
}

// What the suite's own sources give: ffmpeg's VOBs, the builder's EVOs, an
// encrypted EVO. No run names them, and the scrambled one still warns.
TEST(ForeignSource, EvoAndVobFilesGetNoWarning) {
  const MuxedSource media(100000, 20000);
  Bytes scrambled = media.bytes;
  for (const auto& p : media.packets) scrambled[p.packet + 6] |= 0x30;
  ScratchDir dir;
  std::vector<std::string> sources = {dir.write("movie.EVO", media.bytes), dir.write("scrambled.EVO", scrambled)};
  if (fixtures::haveFfmpeg())
    for (const auto m : {fixtures::Media::DvdMpeg2TwoAc3, fixtures::Media::DvdH264Dts})
      sources.push_back(fixtures::mediaFile(m));
  fs::create_directories(dir.at("out"));
  for (const auto& source : sources) {
    Session s;
    s.chooseSource(source);
    s.window.setEditText(Edit::Workdir, dir.at("out"));
    runReadEvo(s.ctx);
    runDemux(s.ctx);
    runRebuild(s.ctx);
    EXPECT_EQ(foreignWarnings(s.window.lines), 0u) << source;
    EXPECT_EQ(std::count(s.window.lines.begin(), s.window.lines.end(), kScrambledWarning),
              source.ends_with("scrambled.EVO") ? 1 : 0)
        << source;
  }
}

}  // namespace
}  // namespace kx::test
