// Lip sync of kestrix-cli mkv judged from content alone: sources whose
// picture flashes white while the audio beeps, cut anywhere, made into
// Matroska and decoded by ffmpeg. Every flash must be heard as late after it
// as in the uncut source, within 5 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/bit_writer.h"
#include "fixtures/cli_runner.h"
#include "fixtures/feature_pair.h"
#include "fixtures/ffmpeg_media.h"
#include "fixtures/flash_beep.h"
#include "fixtures/media_tool_test.h"
#include "fixtures/scratch_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace kx::fixtures;
using test::CliResult;
using test::runCli;

constexpr double kSyncTolerance = 0.005;  // seconds

// How late each flash of `file` is heard, in flash order. A beep is found
// where a silence of 0.1 s ends, so a flash that comes sooner after the
// audio begins can not be judged and is passed over.
std::vector<double> beepOffsets(const std::string& file, const ScratchDir& dir) {
  const std::vector<double> beeps = beepTimes(file, dir.at("beeps.txt"));
  static const std::regex kStart(R"(silence_start: (-?[0-9.]+))");
  std::smatch first;
  const std::string log = readText(dir.at("beeps.txt"));
  const double heardFrom = std::regex_search(log, first, kStart) ? std::stod(first[1].str()) + 0.1 : 0;
  std::vector<double> offsets;
  for (const double flash : flashTimes(file, dir.at("flashes.txt")))
    if (flash >= heardFrom) offsets.push_back(beepOffset(beeps, flash));
  return offsets;
}

// Of the video packets ffprobe finds in `file`, how many carry no stamp.
std::size_t unstampedPictures(const std::string& file, const ScratchDir& dir) {
  const std::string listing = dir.at("packets.csv");
  runTool({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=pts", "-of", "csv=p=0", file},
          listing);
  std::istringstream in(readText(listing));
  std::size_t unstamped = 0;
  for (std::string line; std::getline(in, line);) unstamped += line.rfind("N/A", 0) == 0;
  return unstamped;
}

struct SyncSource {
  const char* id;  // the test's name
  const char* name;
  Media media;
  StartCode group;
  bool everyPictureStamped;  // else several pictures share a stamp; ffmpeg may leave one picture of any source bare
};

void PrintTo(const SyncSource& source, std::ostream* out) { *out << source.name; }

const SyncSource kSources[] = {
    {"Mpeg2EveryPictureStamped", "MPEG-2, every picture stamped, open groups", Media::FlashesAndBeeps,
     kMpeg2SequenceHeader, true},
    {"Mpeg2SparseOpenGroups", "MPEG-2, sparse stamps, open groups", Media::SparseOpenGroups, kMpeg2SequenceHeader,
     false},
    {"Mpeg2SparseClosedGroups", "MPEG-2, sparse stamps, closed groups", Media::SparseClosedGroups, kMpeg2SequenceHeader,
     false},
    {"H264BPictures", "H.264 with B pictures, every picture stamped", Media::H264BPictures, kH264SequenceParameters,
     true},
};

// Where a copy of the source begins, in packs, from the packs that begin a
// group and the number of packs: a third of the way in, and where the two
// cuts that first showed the fault fell.
struct Cut {
  const char* where;
  std::size_t (*pack)(const std::vector<std::size_t>& groups, std::size_t packs);
};

std::size_t aGroup(const std::vector<std::size_t>& groups) { return groups.size() / 3; }

const Cut kCuts[] = {
    {"at a group's start", [](const auto& groups, std::size_t) { return groups[aGroup(groups)]; }},
    {"just before a sequence header", [](const auto& groups, std::size_t) { return groups[aGroup(groups)] - 1; }},
    {"inside a picture", [](const auto& groups, std::size_t) { return groups[aGroup(groups)] + 1; }},
    {"inside a group",  // the next one: small groups hold few packs
     [](const auto& groups, std::size_t) { return (groups[aGroup(groups) + 1] + groups[aGroup(groups) + 2]) / 2; }},
    {"at 23 % of the file", [](const auto&, std::size_t packs) { return packs * 23 / 100; }},
    {"at 41 % of the file", [](const auto&, std::size_t packs) { return packs * 41 / 100; }},
};

// The flash-to-beep offset of the uncut source: the reference for every
// copy made of it. Fails the test when its flashes are not heard alike.
double referenceOffset(const std::string& source, const ScratchDir& dir) {
  const std::vector<double> uncut = beepOffsets(source, dir);
  EXPECT_GE(uncut.size(), 3u);
  if (uncut.empty()) return 0;
  const auto [low, high] = std::minmax_element(uncut.begin(), uncut.end());
  EXPECT_LE(*high - *low, 0.002) << "the uncut source's flashes are not heard alike";
  return uncut.front();
}

// kestrix-cli mkv of `source` into a fresh folder: the Matroska file and
// the program's output.
struct Made {
  std::string mkv, log;
};

Made makeMkv(const std::string& source, const ScratchDir& dir, const std::vector<std::string>& options = {}) {
  const std::string folder = dir.at("out");
  fs::remove_all(folder);
  std::vector<std::string> args{"mkv", source, "--output-dir", folder};
  args.insert(args.end(), options.begin(), options.end());
  const CliResult r = runCli(args, dir.path.string());
  Made made{"", r.out + r.err};
  EXPECT_EQ(r.status, 0) << made.log;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".mkv") made.mkv = entry.path().string();
  return made;
}

// Every flash of the Matroska file is heard within the tolerance of
// `reference` after it; prints how far off it is, the figure to compare
// before and after a change of timing. Returns the number of flashes.
std::size_t expectInSync(const std::string& label, const Made& made, double reference, const ScratchDir& dir) {
  EXPECT_FALSE(made.mkv.empty()) << made.log;
  if (made.mkv.empty()) return 0;
  const std::vector<double> offsets = beepOffsets(made.mkv, dir);
  EXPECT_FALSE(offsets.empty()) << made.log;
  double worst = 0;
  for (const double offset : offsets)
    worst = std::abs(offset - reference) > std::abs(worst) ? offset - reference : worst;
  std::cout << label << ": " << offsets.size() << " flashes, the beep up to " << std::lround(worst * 1000)
            << " ms off its place (uncut: " << std::lround(reference * 1000) << " ms after the flash)\n";
  EXPECT_LE(std::abs(worst), kSyncTolerance) << made.log;
  return offsets.size();
}

// Seams and joins of parts and clips.
class MatroskaSyncJoins : public MediaToolTest {
 protected:
  MatroskaSyncJoins() : MediaToolTest("kestrix_sync_", Tools::FfmpegAndMkvmerge) {}
};

// Sources by cuts.
class MatroskaSync : public MatroskaSyncJoins, public ::testing::WithParamInterface<SyncSource> {};

TEST_P(MatroskaSync, EveryCutHearsEachFlashAsTheUncutSourceDoes) {
  const SyncSource& source = GetParam();
  const std::string path = mediaFile(source.media);
  // ffmpeg's muxer leaves a few large pictures bare even so.
  if (source.everyPictureStamped)
    ASSERT_LE(unstampedPictures(path, dir_), 10u);
  else
    ASSERT_GT(unstampedPictures(path, dir_), 0u) << "the pictures are not small enough to share a stamp";
  const double reference = referenceOffset(path, dir_);

  const Bytes vob = readBytes(path);
  const std::vector<std::size_t> groups = groupStarts(vob, source.group);
  ASSERT_GE(groups.size(), 4u);
  for (const Cut& cut : kCuts) {
    const std::size_t pack = cut.pack(groups, vob.size() / 2048);
    const std::string label = std::string(source.name) + ", cut " + cut.where + " (pack " + std::to_string(pack) + ")";
    SCOPED_TRACE(label);
    const std::string copy =
        dir_.write("cut.VOB", Bytes(vob.begin() + static_cast<std::ptrdiff_t>(pack * 2048), vob.end()));
    expectInSync(label, makeMkv(copy, dir_), reference, dir_);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, MatroskaSync, ::testing::ValuesIn(kSources),
                         [](const auto& param) { return std::string(param.param.id); });

// The two parts of a feature as a disc has them, each ending with whole
// groups and whole audio frames: every flash of either part is heard as in
// that part alone.
TEST_F(MatroskaSyncJoins, AFeaturesTwoPartsStayInSyncAcrossTheSeam) {
  const std::string first = mediaFile(Media::FeaturePart1), second = mediaFile(Media::FeaturePart2);
  std::vector<double> alone = beepOffsets(first, dir_);
  const std::size_t inFirst = alone.size();
  for (const double offset : beepOffsets(second, dir_)) alone.push_back(offset);
  ASSERT_GE(inFirst, 3u);
  ASSERT_GE(alone.size(), inFirst + 3);
  const std::string part1 = dir_.write("feature/FEATURE_1.EVO", readBytes(first));
  dir_.write("feature/FEATURE_2.EVO", readBytes(second));
  const Made made = makeMkv(part1, dir_);
  ASSERT_FALSE(made.mkv.empty()) << made.log;
  const std::vector<double> joined = beepOffsets(made.mkv, dir_);
  ASSERT_EQ(joined.size(), alone.size()) << made.log;
  double worst = 0;
  for (std::size_t k = 0; k < joined.size(); ++k) {
    EXPECT_NEAR(joined[k], alone[k], kSyncTolerance) << "flash " << k + 1 << "\n" << made.log;
    worst = std::max(worst, std::abs(joined[k] - alone[k]));
  }
  std::cout << "a feature's two parts: " << joined.size() << " flashes, the beep up to " << std::lround(worst * 1000)
            << " ms off its place in its own part\n";
}

TEST_F(MatroskaSyncJoins, TwelveClipsOfOneEvoEachHearTheirAudioAtTheirOwnDelay) {
  const std::string disc = writeLoopDisc(dir_.at("DISC"));
  const Made made = makeMkv(disc, dir_, {"--title", "1"});
  ASSERT_FALSE(made.mkv.empty()) << made.log;
  const std::string listing = dir_.at("packets.csv");
  runTool({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time,flags", "-of", "csv=p=0", made.mkv},
          listing);
  std::vector<double> clipStarts, audio;
  std::istringstream in(readText(listing));
  for (std::string line; std::getline(in, line);) {
    int stream = 0;
    double pts = 0;
    char key = 0;
    if (std::sscanf(line.c_str(), "%d,%lf,%c", &stream, &pts, &key) != 3) continue;
    if (stream == 0 && key == 'K') clipStarts.push_back(pts);  // each clip opens with the EVOBU's IDR picture
    if (stream == 1) audio.push_back(pts);
  }
  std::sort(clipStarts.begin(), clipStarts.end());
  ASSERT_EQ(clipStarts.size(), static_cast<std::size_t>(kLoopClips)) << made.log;
  std::string delays;
  for (std::size_t clip = 0; clip < clipStarts.size(); ++clip) {
    double first = 1e9;
    for (const double t : audio)
      if (t >= clipStarts[clip] - 1e-9 && t < first) first = t;
    const double delay = first - clipStarts[clip];
    char figure[16];
    std::snprintf(figure, sizeof figure, " %.1f", delay * 1000);
    delays += figure;
    EXPECT_NEAR(delay, kLoopAudioDelayMs / 1000.0, 0.001 + 1e-6) << "clip " << clip + 1 << "\n" << made.log;
  }
  std::cout << "twelve clips of one EVO: audio" << delays << " ms after each clip's first picture (each "
            << kLoopAudioDelayMs << " ms)\n";
}

// VC-1 has no encoder in ffmpeg: the streams are made of headers whose
// picture types and order are known (advanced profile, progressive, 64x48,
// 24 pictures per second), each picture a header and filler.
constexpr double kVc1Frame = 1.0 / 24;

Bytes withStartCode(std::uint8_t code, BitWriter& w) {
  Bytes bytes{0, 0, 1, code};
  w.alignToByte();
  const Bytes body = w.take();
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

Bytes vc1SequenceHeader() {
  BitWriter w;
  w.put(3, 2), w.put(3, 3), w.put(1, 2), w.put(7, 3), w.put(31, 5), w.put(0, 1);  // profile .. postproc flag
  w.put(31, 12), w.put(23, 12);  // coded size, in pairs of pixels less one
  w.put(0, 6);                   // pulldown, interlace, frame counter, interpolation, reserved, psf
  w.put(1, 1), w.put(63, 14), w.put(47, 14), w.put(1, 1), w.put(1, 4);  // display size, square pixels
  w.put(1, 1), w.put(0, 1), w.put(1, 8), w.put(1, 4);                   // 24000/1000 pictures per second
  w.put(0, 2);                                                          // no colour format, no HRD
  return withStartCode(0x0F, w);
}

Bytes vc1EntryPoint(bool closed) {
  BitWriter w;
  w.put(0, 1), w.put(closed, 1), w.put(0, 1), w.put(1, 1), w.put(1, 1);  // broken link .. loop filter
  w.put(0, 8);                                                           // fast UV motion .. quantizer
  w.put(0, 3);                                                           // no coded size, no range mapping
  return withStartCode(0x0E, w);
}

// The picture coding types, as a stream lists them: I, P, B, BI ('i') and
// skipped ('s'). A B picture is shown before the reference picture in front
// of it in the stream.
Bytes vc1Picture(char type, bool withFrameStartCode) {
  struct Ptype {
    char type;
    std::uint32_t code;
    int bits;
  };
  static constexpr Ptype kPtypes[] = {{'P', 0, 1}, {'B', 2, 2}, {'I', 6, 3}, {'i', 14, 4}, {'s', 15, 4}};
  const Ptype& p =
      *std::find_if(std::begin(kPtypes), std::end(kPtypes), [&](const Ptype& t) { return t.type == type; });
  BitWriter w;
  w.put(p.code, p.bits);
  if (type == 'B') w.put(0, 3);  // BFRACTION 1/2
  for (int i = 0; i < 20; ++i) w.put(0x55AA, 16);
  Bytes picture = withStartCode(0x0D, w);
  return withFrameStartCode ? picture : Bytes(picture.begin() + 4, picture.end());
}

// The block times mkvmerge gives the track (in seconds, in file order), and
// whether it stores the track in the Video for Windows way, whose block
// times are decode times: no B picture reordered.
struct Vc1Blocks {
  std::vector<double> times;
  bool decodeTimes = false;
};

Vc1Blocks mkvmergeTimes(const Bytes& stream, const ScratchDir& dir) {
  const std::string vc1 = dir.write("stream.vc1", stream), mkv = dir.at("stream.mkv");
  runTool({"mkvmerge", "-o", mkv, vc1});
  const std::string identified = dir.at("identify.json"), listing = dir.at("blocks.csv");
  runTool({"mkvmerge", "-J", mkv}, identified);
  runTool({"ffprobe", "-v", "error", "-show_entries", "packet=dts_time", "-of", "csv=p=0", mkv}, listing);
  Vc1Blocks blocks{{}, readText(identified).find(R"("codec_id": "V_MS/VFW/FOURCC")") != std::string::npos};
  std::istringstream in(readText(listing));
  for (std::string line; std::getline(in, line);) blocks.times.push_back(std::stod(line));
  return blocks;
}

// mkvmerge does not reorder VC-1: whatever the picture types and whether
// the entry point is closed, the n-th frame of the stream gets n frame
// durations, the first frame 0, and a player takes those times as decode
// times. So mkvmerge's time 0 is where the first picture shown (a leading B
// picture in front of the entry point's I picture, if there is one) is
// shown: the I picture's own display time less one frame for each B
// picture that follows it in the stream before the next reference picture.
// A first frame without a frame start code goes, with the headers, into
// the track's codec data: the stream then starts a picture later.
TEST(MatroskaVc1Timing, MkvmergeTimesAStreamInStreamOrderFromItsFirstFrame) {
  if (!haveMkvmerge() || !haveFfmpeg()) GTEST_SKIP() << "mkvmerge or ffprobe not installed";
  ScratchDir dir("kestrix_vc1_");
  const struct {
    const char* stream;  // the pictures in stream order; '|' a new sequence header and entry point
    bool closedEntry, firstStartCode;
    std::size_t blocks;
  } cases[] = {
      {"IBBPBBPBBIBBP", false, true, 13}, {"IBBPBBPBBIBBP", true, true, 13}, {"IPBBPBBP", false, true, 8},
      {"IiBPssP", false, true, 7},        {"IBBP|IBBP", true, true, 8},      {"IBBPBBP", false, false, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stream) + (c.closedEntry ? ", closed entry" : ", open entry") +
                 (c.firstStartCode ? "" : ", no first frame start code"));
    Bytes stream = joined({vc1SequenceHeader(), vc1EntryPoint(c.closedEntry)});
    bool first = true;
    for (const char* type = c.stream; *type; ++type) {
      const Bytes piece = *type == '|' ? joined({vc1SequenceHeader(), vc1EntryPoint(c.closedEntry)})
                                       : vc1Picture(*type, !first || c.firstStartCode);
      stream.insert(stream.end(), piece.begin(), piece.end());
      first = first && *type == '|';
    }
    const Vc1Blocks blocks = mkvmergeTimes(stream, dir);
    EXPECT_TRUE(blocks.decodeTimes);
    ASSERT_EQ(blocks.times.size(), c.blocks);
    for (std::size_t n = 0; n < blocks.times.size(); ++n)
      EXPECT_NEAR(blocks.times[n], static_cast<double>(n) * kVc1Frame, 0.0005) << "block " << n;
  }
}

}  // namespace
}  // namespace kx
