// Sub-pictures through the Matroska run with the real mkvmerge: placed on
// the video's picture, at their times, stored as they were written.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/cli_runner.h"
#include "fixtures/ffmpeg_media.h"
#include "fixtures/pgs_reader.h"
#include "fixtures/ps_builder.h"
#include "fixtures/pts_shift.h"
#include "fixtures/scratch_dir.h"
#include "fixtures/subpicture_encoder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace kx::fixtures;
using test::CliResult;
using test::runCli;

// The source with every stamp moved by `offset`, through the Matroska run.
void checkCaptions(std::uint64_t offset) {
  ScratchDir dir("kestrix_mkv_subs_");
  UnitPicture first = greyPicture(200, 30), past = greyPicture(100, 20);
  first.x = 40, first.y = 200, first.stopDate = 10;
  // Palette bytes that read as a record header ("SP", a stamp, four zero
  // bytes): the run takes units as their packets came, so they are the unit's.
  first.colours[20] = {'S', 'P', 0x12};
  first.colours[21] = {0x34, 0x56, 0x78};
  first.colours[22] = {0, 0, 0};
  first.colours[23] = {0, 5, 5};
  past.x = 300, past.y = 20, past.stopDate = 10;
  UnitPicture endless = greyPicture(20, 4);
  endless.x = 10, endless.y = 10;
  endless.stopDate.reset();
  const std::vector<TimedUnit> units{
      {54000, encodeUnit(first)}, {72000, encodeUnit(past)}, {90000, encodeUnit(endless)}};
  PsBuilder b;
  b.raw(readBytes(mediaFile(Media::DvdMpeg2TwoAc3)));
  muxUnits(b, 0x20, units);
  b.save(dir.at("movie.VOB"));
  shiftTimeStampsInFile(dir.at("movie.VOB"), offset);
  fs::create_directories(dir.path / "out");
  const CliResult r = runCli({"mkv", "movie.VOB", "--output-dir", "out"}, dir.path.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  for (const char* line : {"Subpicture.00: caption 2 at 0:00:00.260 reaches past the 352x288 picture: cut to it.\n",
                           "Subpicture.00: caption 3 at 0:00:00.460 has no end: it is shown until the next caption or "
                           "the end of the video.\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;

  const std::string mkv = dir.at("out/movie.mkv"), sup = dir.at("track.sup");
  ASSERT_EQ(runTool({"mkvextract", "-q", mkv, "tracks", "3:" + sup}), 0);
  std::vector<std::uint32_t> times;
  std::vector<std::uint16_t> widths;
  for (const auto& set : readPgs(readBytes(sup))) {
    EXPECT_EQ(set.videoWidth, 352);
    EXPECT_EQ(set.videoHeight, 288);
    times.push_back(set.pts / 90);  // ms
    if (set.objects) widths.push_back(set.width);
  }
  // The first two show 10 x 1024 ticks (113.8 ms; Matroska keeps whole
  // ms), the last until the video's end: its 25 pictures, the last of
  // which ffmpeg leaves unstamped.
  EXPECT_EQ(times, (std::vector<std::uint32_t>{60, 174, 260, 374, 460, 1000}));
  EXPECT_EQ(widths, (std::vector<std::uint16_t>{200, 52, 20}));

  runTool({"mkvinfo", mkv}, dir.at("info.txt"));
  const std::string info = readText(dir.at("info.txt"));
  EXPECT_NE(info.find("S_HDMV/PGS"), std::string::npos) << info;
  EXPECT_EQ(info.find("Content compression"), std::string::npos) << info;
}

// ffmpeg's VOB of 352x288 MPEG-2 video (from 0.54 s) with captions added
// at 0.6 s, 0.8 s and 1.0 s; the first holds bytes that look like a record
// header, the second reaches 48 pixels past the right edge, the third has
// no end.
// Moved along the clock, the source gives the same file: also when the
// captions lie past 2^32 ticks or the 33-bit wrap after the video's start.
TEST(MatroskaSubtitles, CaptionsAreOnTheVideosPictureAtTheirTimesUncompressed) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  if (!haveMkvmerge()) GTEST_SKIP() << "mkvmerge not installed";
  for (const std::uint64_t offset :
       {std::uint64_t{0}, (std::uint64_t{1} << 32) - 50000, (std::uint64_t{1} << 33) - 50000}) {
    SCOPED_TRACE(offset);
    checkCaptions(offset);
  }
}

}  // namespace
}  // namespace kx
