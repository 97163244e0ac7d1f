// A source larger than 4 GiB: real packs at the start and across the 4 GiB
// mark, a hole of zeros between them (a sparse file, so it costs no disk).
// Positions, sizes and progress past 2^32 bytes come out right, and the
// streams behind the mark are found, written and copied. Each test reads the
// 4 GiB once or twice; the scanner walks the zeros byte by byte.
#include <fcntl.h>
#include <unistd.h>

#include "robustness_support.h"
#include "runs/demux_run.h"
#include "runs/rebuild_run.h"
#include "scan/read_evo_run.h"

namespace kx::test {
namespace {

using fixtures::Kind;

constexpr std::uint64_t kMark = std::uint64_t{1} << 32;
constexpr std::uint64_t kSize = std::uint64_t{4100} * 1048576;  // a multiple of 4 MiB: progress at the last block

// Video 0xE0 and AC-3 0x80 at the start; video 0xE0 and a second AC-3 0x81,
// which only occurs there, in the packs that end the file. Both system
// headers give the bounds that a rebuild of all three streams writes.
struct SparseSource {
  Bytes videoStart = noiseWithoutStartCodes(600000, 21), audioStart = noiseWithoutStartCodes(100000, 22);
  Bytes videoEnd = noiseWithoutStartCodes(4000000, 23), audioEnd = noiseWithoutStartCodes(700000, 24);
  Bytes start, end;
  std::uint64_t endAt = 0;

  explicit SparseSource(const std::string& path) {
    const fixtures::MuxOptions bounds{.audioBound = 2, .videoBound = 1};
    fixtures::PsBuilder a, b;
    mux(a, {{Kind::Mpeg2Video, 0xE0, videoStart, {.dts = true}}, {Kind::Ac3, 0x80, audioStart}}, bounds);
    mux(b, {{Kind::Mpeg2Video, 0xE0, videoEnd, {.dts = true}}, {Kind::Ac3, 0x81, audioEnd}}, bounds);
    a.save("/dev/null");
    b.save("/dev/null");
    start = a.bytes();
    end = b.bytes();
    endAt = kSize - end.size();

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written =
        fd >= 0 && ::pwrite(fd, start.data(), start.size(), 0) == static_cast<ssize_t>(start.size()) &&
        ::pwrite(fd, end.data(), end.size(), static_cast<off_t>(endAt)) == static_cast<ssize_t>(end.size());
    if (fd >= 0) ::close(fd);
    if (!written) throw std::runtime_error("cannot write " + path);
  }
};

struct LargeFile : ::testing::Test {
  ScratchDir dir;
  const std::string path = dir.at("big.EVO");
  SparseSource source{path};
  Session s;
  std::string lastProgress;

  void SetUp() override {
    ASSERT_LT(source.endAt, kMark);  // the end packs cross the mark
    ASSERT_EQ(source.endAt % 2048, 0u);
    ASSERT_EQ(fs::file_size(path), kSize);
    fs::create_directories(dir.at("out"));
    s.chooseSource(path);
    s.window.setEditText(Edit::Workdir, dir.at("out"));
    s.window.setOption(OptionBox::Details, false);
    s.window.setOption(OptionBox::CountFrames, false);
    s.window.onProcessEvents = [this] { lastProgress = s.window.panels[1]; };
  }
};

TEST_F(LargeFile, ReadEvoFindsTheStreamsBehindTheMarkAndRebuildDropsTheHole) {
  runReadEvo(s.ctx);
  EXPECT_EQ(s.window.lines,
            (std::vector<std::string>{"Opening file big.EVO", "File size: 4100 Mbytes.",
                                      "It contains 1 video stream and 2 audio streams.", "MPEG-2 video stream 0 found!",
                                      "DD audio stream 0 found!", "DD audio stream 1 found!", "Done.", ""}));
  EXPECT_TRUE(lastProgress.starts_with("4100/4100 Mbytes, Remaining time: ")) << lastProgress;
  EXPECT_TRUE(s.window.boxChecked(audioBox(1)));
  EXPECT_EQ(s.window.boxCaption(audioBox(1)), "DD.stream.01");

  // The hole has no pack start codes, so none of it is copied.
  s.window.lines.clear();
  runRebuild(s.ctx);
  EXPECT_EQ(s.window.lines, (std::vector<std::string>{"Opening file big.EVO", "File size: 4100 Mbytes.",
                                                      "Creating " + dir.at("out/big.rebuilt.EVO"), "Done.", ""}));
  EXPECT_TRUE(lastProgress.starts_with("Rebuilding big.EVO 4100/4100 Mbytes, Remaining time: ")) << lastProgress;
  Bytes expected = source.start;
  expected.insert(expected.end(), source.end.begin(), source.end.end());
  EXPECT_EQ(fs::file_size(dir.at("out/big.rebuilt.EVO")), expected.size());
  EXPECT_TRUE(readBytes(dir.at("out/big.rebuilt.EVO")) == expected);
}

TEST_F(LargeFile, DemuxWritesTheStreamsOnBothSidesOfTheMark) {
  // The boxes as Read EVO leaves them, without its pass over the file.
  const struct {
    int box;
    const char* caption;
  } boxes[] = {{videoBox(0), "MPEG-2.stream.0"}, {audioBox(0), "DD.stream.00"}, {audioBox(1), "DD.stream.01"}};
  for (const auto& b : boxes) {
    s.window.setBoxEnabled(b.box, true);
    s.window.setBoxChecked(b.box, true);
    s.window.setBoxCaption(b.box, b.caption);
  }

  runDemux(s.ctx);

  EXPECT_EQ(s.window.lines.at(1), "File size: 4100 Mbytes.");
  EXPECT_EQ(s.window.lines.back(), "");
  EXPECT_TRUE(lastProgress.starts_with("4100/4100 Mbytes, Remaining time: ")) << lastProgress;
  Bytes video = source.videoStart;
  video.insert(video.end(), source.videoEnd.begin(), source.videoEnd.end());
  EXPECT_TRUE(readBytes(dir.at("out/big.MPEG-2.stream.0.mpv")) == video);
  EXPECT_TRUE(readBytes(dir.at("out/big.DD.stream.00.mpa")) == source.audioStart);
  EXPECT_TRUE(readBytes(dir.at("out/big.DD.stream.01.mpa")) == source.audioEnd);
}

}  // namespace
}  // namespace kx::test
