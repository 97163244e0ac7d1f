// kestrix-cli pgs on what kestrix-cli demux wrote, held against ffmpeg's own
// sub-picture decoder reading the same units from the program stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/cli_runner.h"
#include "fixtures/ffmpeg_media.h"
#include "fixtures/pgs_reader.h"
#include "fixtures/ps_builder.h"
#include "fixtures/scratch_dir.h"
#include "fixtures/subpicture_encoder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace kx::fixtures;
using test::CliResult;
using test::runCli;

// Three captions: an 8-bit one at 1 s (shown 0.512 s after its stamp), a
// forced 8-bit one over 64 KiB at 4 s, a 2-bit one in the classic layout at
// 8 s. (ffmpeg starts a forced caption at its stamp whatever the date of its
// start command says; Kestrix takes the date, as for any other caption.)
UnitPicture firstPicture() {
  UnitPicture first = greyPicture(301, 41);
  // Gives 36 entries differing transparencies, wrapped to a byte: entry 40 gets 280 - 256 = 24,
  // entry 75 gets 525 - 512 = 13. A palette whose alpha is shifted by an entry or not inverted
  // then shows up in the comparison.
  for (std::size_t i = 40; i < 76; ++i) first.transparency[i] = static_cast<std::uint8_t>(i * 7);
  // Dates count steps of 1024 ticks of the 90 kHz clock: 45 * 1024 = 46080 ticks, or 0.512 s.
  first.startDate = 45;
  return first;
}

std::vector<TimedUnit> captions() {
  const UnitPicture first = firstPicture();
  UnitPicture forced = greyPicture(1000, 200);
  // Centres the caption across a 1920-pixel picture: (1920 - 1000) / 2 = 460.
  forced.x = 460, forced.y = 700;
  for (std::size_t i = 0; i < forced.pixels.size(); ++i)
    forced.pixels[i] = static_cast<std::uint8_t>((i / 7 * 2654435761u >> 13) % 255);
  forced.forced = true;
  // 200 * 1024 ticks are about 2.276 s, so this caption stamped 4 s goes away at about 6.276 s,
  // well after the frame taken at 5.5 s.
  forced.stopDate = 200;
  UnitPicture twoBit = greyPicture(97, 13);
  twoBit.eightBit = false;
  twoBit.hdLayout = false;
  twoBit.pixels = patternedPixels(97, 13, false);
  twoBit.stopDate = 100;
  // Stamps are in 90 kHz ticks: 90000, 360000 and 720000 are 1, 4 and 8 s.
  return {{90000, encodeUnit(first)}, {360000, encodeUnit(forced)}, {720000, encodeUnit(twoBit)}};
}

// A caption's time on screen in ms, as ffprobe reports it.
struct Shown {
  long long start, end;
};

// Splits one line of ffprobe's compact output at the bars. An item without "=", such as the
// leading section name, is dropped: "subtitle|pts=1000000|num_rects=1" gives two fields.
std::map<std::string, std::string> fields(const std::string& line) {
  std::map<std::string, std::string> f;
  std::istringstream in(line);
  std::string item;
  while (std::getline(in, item, '|'))
    if (const auto eq = item.find('='); eq != std::string::npos) f[item.substr(0, eq)] = item.substr(eq + 1);
  return f;
}

// Returns one map for each subtitle event ffprobe reports, those that clear the screen (num_rects
// 0) included, so the caller has to tell them apart. Both kinds of input share probe.txt in the
// folder; it is read back before the next call can overwrite it.
std::vector<std::map<std::string, std::string>> probeSubtitles(const std::string& path, const std::string& folder,
                                                               bool programStream) {
  std::vector<std::string> args{"ffprobe", "-v", "error"};
  // Names the input format outright instead of leaving ffprobe to detect it from the file.
  if (programStream) args.insert(args.end(), {"-f", "mpeg"});
  args.insert(args.end(), {"-i", path, "-select_streams", "s:0", "-show_frames", "-show_entries",
                           "subtitle=pts,start_display_time,end_display_time,num_rects", "-of", "compact"});
  const std::string out = folder + "/probe.txt";
  runTool(args, out);
  std::vector<std::map<std::string, std::string>> events;
  std::istringstream in(readText(out));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("subtitle", 0) == 0) events.push_back(fields(line));
  return events;
}

// The captions are muxed and demuxed once for the suite, and the tests share the scratch folder
// and what they put into it. Tests that need other input write it under names of their own, so
// that the shared files stay as the set-up made them.
class PgsCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir("kestrix_pgs_");
    const auto units = captions();
    // ffmpeg reads no extended sub-pictures; Kestrix must give the same from both.
    for (const auto& [name, id] : {std::pair{"SUBS", 0x20}, std::pair{"EXT", 0x60}}) {
      PsBuilder b;
      b.navPack(0, 0);
      muxUnits(b, static_cast<std::uint8_t>(id), units);
      b.save(path(std::string(name) + ".EVO"));
      fs::create_directories(path("out"));
      // The result is kept instead of checked here; the first test asserts on it, where the output
      // of the failed run can be shown.
      demux_.push_back(runCli({"demux", std::string(name) + ".EVO", "--output-dir", "out"}, dir_->path.string()));
    }
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::string path(const std::string& name) { return (dir_->path / name).string(); }
  // Leaves out .pgs.sup files because a conversion without --output writes its result beside its
  // input, in this very folder. The list is sorted since a directory is read in no particular
  // order, and callers pick a stream by its index.
  static std::vector<std::string> demuxed() {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(path("out")))
      if (!e.path().string().ends_with(".pgs.sup")) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  // Converts the demuxed file of the extended sub-pictures (0) or the others (1).
  static Bytes converted(std::size_t stream) {
    const auto files = demuxed();
    const std::string sup = path("stream" + std::to_string(stream) + ".pgs.sup");
    // Converts only when the file isn't there yet, so whichever test comes first does the work and
    // each can also run alone. The output lies outside "out" and doesn't disturb the list of
    // demuxed files.
    if (!fs::exists(sup)) runCli({"pgs", files.at(stream), "--output", sup}, dir_->path.string());
    return readBytes(sup);
  }

  // One frame at `second` (10 fps) of the captions over a blue picture, RGB.
  static Bytes frame(const std::string& subtitles, bool programStream, int tenths, bool forcedOnly,
                     const std::string& size = "1920x1080") {
    // The background runs at 10 frames a second, so frame number `tenths` is the picture at that
    // many tenths of a second: 35 is 3.5 s. With -copyts the captions keep their own stamps;
    // without it ffmpeg could shift them against the background.
    std::vector<std::string> args{"ffmpeg", "-v",    "error", "-y",
                                  "-f",     "lavfi", "-i",    "color=c=0x204060:s=" + size + ":r=10:d=10,format=rgba",
                                  "-copyts"};
    // An ffmpeg option applies to the next -i, so these must come after the background's input and
    // before the one with the captions.
    if (forcedOnly) args.insert(args.end(), {"-forced_subs_only", "1"});
    args.insert(args.end(), {"-canvas_size", size});
    if (programStream) args.insert(args.end(), {"-f", "mpeg"});
    const std::string out = path("frame.rgb");
    // The comma inside eq() is escaped because a bare one would end the filter. Once the captions
    // run out, eof_action=pass lets the background through unchanged, so late frames still come
    // out.
    args.insert(args.end(), {"-i", subtitles, "-filter_complex",
                             "[0:v][1:s:0]overlay=format=rgb:eof_action=pass,select='eq(n\\," + std::to_string(tenths) +
                                 ")',format=rgb24",
                             "-vsync", "0", "-frames:v", "1", "-f", "rawvideo", out});
    // All calls write the same file. Removing it first keeps a failed run from handing back the
    // previous picture; such a run gives empty bytes, which callers check for before they trust a
    // comparison.
    fs::remove(out);
    if (runTool(args) != 0 || !fs::exists(out)) return {};
    return readBytes(out);
  }

  static ScratchDir* dir_;
  static std::vector<CliResult> demux_;
};

ScratchDir* PgsCli::dir_ = nullptr;
std::vector<CliResult> PgsCli::demux_;

TEST_F(PgsCli, BothStreamsConvertToTheSameCaptions) {
  for (const auto& d : demux_) ASSERT_EQ(d.status, 0) << d.err << d.out;
  ASSERT_EQ(demuxed().size(), 2u);
  // Run without --output to see the default name: the last four characters of the input's name
  // give way to ".pgs.sup".
  const CliResult r = runCli({"pgs", demuxed()[1]}, dir_->path.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::string made = demuxed()[1].substr(0, demuxed()[1].size() - 4) + ".pgs.sup";
  EXPECT_NE(r.out.find("3 captions written to " + made + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": 2-bit sub-pictures carry no colours of their own; they are shown as white text with a "
                       "black edge.\n"),
            std::string::npos)
      << r.out;
  // The default and the explicit output name must give the same bytes, and so must both sub-stream
  // ids.
  EXPECT_EQ(readBytes(made), converted(1));
  EXPECT_EQ(converted(0), converted(1));

  const auto sets = readPgs(converted(1));
  // Each of the three captions takes two display sets, one that shows it and one that clears it,
  // so the captions themselves are sets 0, 2 and 4.
  ASSERT_EQ(sets.size(), 6u);
  // The source stores transparency and PGS stores opacity, so the expected alpha is the
  // complement: entry 40 with transparency 24 must come out as 231.
  const UnitPicture first = firstPicture();
  // Colours are checked on the bytes: ffmpeg renders the two formats with different matrices.
  for (std::size_t i = 0; i < 255; ++i)
    EXPECT_EQ(sets[0].palette[i], (PaletteEntry{first.colours[i][0], first.colours[i][1], first.colours[i][2],
                                                static_cast<std::uint8_t>(255 - first.transparency[i])}));
  // Entry 255 is left out of the loop above, as no pixel of these captions is meant to use it: it
  // has to be fully transparent.
  EXPECT_EQ(sets[0].palette[255]->alpha, 0);
  EXPECT_EQ(sets[0].pixels, first.pixels);
  // 0x40 marks a forced object, here the second caption alone.
  EXPECT_EQ(std::vector<int>({sets[0].objectFlags, sets[2].objectFlags, sets[4].objectFlags}),
            std::vector<int>({0, 0x40, 0}));
  // A PGS segment gives its length in 16 bits, so a picture over 64 KiB has to be spread over
  // several of them.
  EXPECT_GT(sets[2].objectFragments, 1);
}

TEST_F(PgsCli, TimesMatchFfmpegWithinAMillisecond) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const auto source = probeSubtitles(path("SUBS.EVO"), dir_->path.string(), true);
  // Called for the file it leaves on disk; the bytes it returns aren't needed here.
  converted(1);
  const auto pgs = probeSubtitles(path("stream1.pgs.sup"), dir_->path.string(), false);
  std::vector<Shown> expected, got;  // ms
  for (const auto& e : source) {
    // ffprobe gives pts in microseconds but the display times in milliseconds after it. For the
    // first caption that makes 1000 + 512 = 1512 ms.
    const long long at = std::stoll(e.at("pts")) / 1000;
    expected.push_back({at + std::stoll(e.at("start_display_time")), at + std::stoll(e.at("end_display_time"))});
  }
  // A PGS caption carries no end of its own: it lasts until the next event. Events without a
  // rectangle only clear the screen and become no caption, yet their pts is the end of the one
  // before. The index check keeps the look ahead inside the list.
  for (std::size_t i = 0; i < pgs.size(); ++i)
    if (pgs[i].at("num_rects") != "0" && i + 1 < pgs.size())
      got.push_back({std::stoll(pgs[i].at("pts")) / 1000, std::stoll(pgs[i + 1].at("pts")) / 1000});
  ASSERT_EQ(expected.size(), 3u);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    // One millisecond of slack, because a date needn't fall on a whole millisecond (200 * 1024
    // ticks are 2275.56 ms) and the two routes may round it differently.
    EXPECT_LE(std::abs(got[i].start - expected[i].start), 1) << i;
    EXPECT_LE(std::abs(got[i].end - expected[i].end), 1) << i;
  }
}

TEST_F(PgsCli, MidCaptionFramesAreIdenticalInFfmpeg) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  converted(1);
  const std::string evo = path("SUBS.EVO"), sup = path("stream1.pgs.sup");
  // At 3.5 s no caption is up, between the first and the second, so this is the bare background
  // the others are compared with.
  const Bytes blank = frame(sup, false, 35, false);
  ASSERT_FALSE(blank.empty());
  struct Case {
    int tenths;
    bool forcedOnly, shown;
  };
  // At 2.0 s the ordinary caption is up and at 5.5 s the forced one, both far from a start or an
  // end, where a millisecond could decide the frame. With forced captions only, the first must
  // vanish and the second must stay.
  for (const Case c : {Case{20, false, true}, Case{55, false, true}, Case{20, true, false}, Case{55, true, true}}) {
    SCOPED_TRACE(std::to_string(c.tenths) + (c.forcedOnly ? " forced only" : ""));
    const Bytes fromSource = frame(evo, true, c.tenths, c.forcedOnly);
    ASSERT_FALSE(fromSource.empty());
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two pictures of 1920 * 1080 * 3
    // = 6220800 bytes each.
    EXPECT_TRUE(fromSource == frame(sup, false, c.tenths, c.forcedOnly)) << "the frames differ";
    // Two blank frames would also be identical, so the caption's presence is checked against the
    // background.
    EXPECT_EQ(fromSource != blank, c.shown);
  }
}

// A stream off the clean path: a caption at PTS 0, a caption whose palette
// holds the look of a record header, a large caption with one pack lost, and
// captions after it. Only the damaged caption is lost, and the log says so.
TEST_F(PgsCli, DamageAndLookalikeHeadersLoseOnlyTheDamagedCaption) {
  UnitPicture lookalike = greyPicture(64, 6);
  // Four neighbouring entries of three bytes each make up the twelve bytes that begin with "SP". A
  // reader that searches for those letters instead of following the sizes would split the unit
  // here.
  lookalike.colours[20] = {'S', 'P', 0x12};
  lookalike.colours[21] = {0x34, 0x56, 0x78};
  lookalike.colours[22] = {0, 0, 0};
  lookalike.colours[23] = {0, 5, 5};
  UnitPicture large = greyPicture(1000, 200);
  for (std::size_t i = 0; i < large.pixels.size(); ++i)
    large.pixels[i] = static_cast<std::uint8_t>((i / 5 * 2654435761u >> 13) % 255);
  const std::vector<TimedUnit> units{{0, encodeUnit(greyPicture(40, 4))},
                                     {90000, encodeUnit(lookalike)},
                                     {360000, encodeUnit(large)},
                                     {720000, encodeUnit(greyPicture(30, 4))},
                                     {900000, encodeUnit(lookalike)}};
  PsBuilder b;
  b.navPack(0, 0);
  muxUnits(b, 0x20, std::span(units).first(2));
  const Bytes& lost = units[2].unit;
  // Cuts the unit into pieces of 2000 bytes, one a pack, and leaves out piece 5, bytes 10000 to
  // 11999. Both counters step in the loop's head, so the skipped piece still moves the position
  // on. The first piece alone carries the PTS, which marks where the unit starts.
  for (std::size_t at = 0, packet = 0; at < lost.size(); at += 2000, ++packet) {
    if (packet == 5) continue;  // the lost pack
    PesHeader h;
    if (at == 0) h.pts = units[2].pts;
    b.beginPack();
    b.privatePes(0x20, h, std::span(lost).subspan(at, std::min<std::size_t>(2000, lost.size() - at)));
    b.endPack();
  }
  // The later units are muxed whole; the first of them arrives while the damaged one is still
  // short of its size.
  muxUnits(b, 0x20, std::span(units).subspan(3));
  b.save(path("DAMAGED.EVO"));
  fs::create_directories(path("damaged"));
  const CliResult d = runCli({"demux", "DAMAGED.EVO", "--output-dir", "damaged"}, dir_->path.string());
  ASSERT_EQ(d.status, 0) << d.err << d.out;
  std::string records;
  for (const auto& e : fs::directory_iterator(path("damaged"))) records = e.path().string();
  const CliResult r = runCli({"pgs", records, "--output", path("damaged.sup")}, dir_->path.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // 360000 ticks are 4 s. The damaged unit keeps its number, so the caption is named by its place
  // in the source and not in the output.
  EXPECT_NE(r.out.find(": caption 3 at 0:00:04.000 skipped: it is cut off by the next unit.\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("4 captions written to "), std::string::npos) << r.out;
  std::vector<std::uint32_t> shownAt;
  // Sets without objects are those that clear the screen, so what remains are the start times. The
  // one at 0 must be there too: a PTS of 0 is a time, not a missing stamp.
  for (const auto& set : readPgs(readBytes(path("damaged.sup"))))
    if (set.objects) shownAt.push_back(set.pts);
  EXPECT_EQ(shownAt, (std::vector<std::uint32_t>{0, 90000, 720000, 900000}));
}

// A DVD's 720x480 picture: the captions are placed on it, drawn as ffmpeg's
// own sub-picture decoder draws them from the source; one that reaches 20
// pixels past the right edge is cut to it, not dropped.
TEST_F(PgsCli, CaptionsAreDrawnOnTheVideosPicture) {
  UnitPicture inside = greyPicture(301, 41), past = greyPicture(120, 30);
  inside.x = 200, inside.y = 400;
  inside.pixels = patternedPixels(301, 41, true);
  // 620 + 120 = 740, which is 20 pixels more than the picture's 720, so 100 columns remain.
  past.x = 620, past.y = 100;
  const std::vector<TimedUnit> units{{90000, encodeUnit(inside)}, {450000, encodeUnit(past)}};
  PsBuilder b;
  b.navPack(0, 0);
  muxUnits(b, 0x20, units);
  b.save(path("DVD.EVO"));
  fs::create_directories(path("dvd"));
  ASSERT_EQ(runCli({"demux", "DVD.EVO", "--output-dir", "dvd"}, dir_->path.string()).status, 0);
  std::string records;
  for (const auto& e : fs::directory_iterator(path("dvd"))) records = e.path().string();
  const CliResult r = runCli({"pgs", records, "--output", "dvd.sup", "--video-size", "720x480"}, dir_->path.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(r.out.find(": caption 2 at 0:00:05.000 reaches past the 720x480 picture: cut to it.\n"), std::string::npos)
      << r.out;
  const auto sets = readPgs(readBytes(path("dvd.sup")));
  ASSERT_EQ(sets.size(), 4u);
  // The sets that clear a caption must name the same picture size as those that show it.
  for (const auto& set : sets) {
    EXPECT_EQ(set.videoWidth, 720);
    EXPECT_EQ(set.videoHeight, 480);
  }
  EXPECT_EQ(sets[2].width, 100);
  EXPECT_EQ(sets[2].height, 30);

  // A malformed option ends with status 2, apart from the 1 that unusable input gives.
  const CliResult bad = runCli({"pgs", records, "--video-size", "720"}, dir_->path.string());
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--video-size takes WIDTHxHEIGHT, each 1 to 4096 pixels, not '720'"), std::string::npos)
      << bad.err;

  // The skip stands this late so that the checks that don't need ffmpeg run everywhere.
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const Bytes fromSource = frame(path("DVD.EVO"), true, 20, false, "720x480");
  ASSERT_FALSE(fromSource.empty());
  EXPECT_TRUE(fromSource == frame(path("dvd.sup"), false, 20, false, "720x480")) << "the frames differ";
  // A frame without a caption has to differ, or the equality above could come from two empty
  // pictures.
  EXPECT_TRUE(fromSource != frame(path("dvd.sup"), false, 35, false, "720x480"));
}

// A fade-in (later control sequences that lower the transparency) plays in
// ffmpeg's PGS decoder: invisible, then half, then fully shown. ffmpeg's own
// sub-picture decoder keeps the first state, so it is no oracle here.
TEST_F(PgsCli, FadeStepsPlayInFfmpeg) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  UnitPicture p = greyPicture(200, 40);
  p.x = 100, p.y = 100;
  // One colour for the whole caption, so that a single pixel can stand for all of it at each step.
  std::fill(p.pixels.begin(), p.pixels.end(), std::uint8_t{200});
  // Starts at full transparency, an alpha of 0; the two steps bring it to 127 and then 255.
  p.transparency.fill(255);
  Fade half{40, {}}, full{80, {}};  // 0.455 s and 0.910 s after the stamp
  half.transparency.fill(128);
  full.transparency.fill(0);
  p.fades = {half, full};
  const std::vector<TimedUnit> units{{90000, encodeUnit(p)}};
  // Writes the sub-picture records directly, without a program stream and a demux run in between.
  writeBytes(path("fade.sp"), spRecords(units));
  const CliResult r = runCli({"pgs", "fade.sp", "--output", "fade.sup"}, dir_->path.string());
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::string sup = path("fade.sup");
  // The steps fall at 1 + 0.455 = 1.455 s and 1 + 0.910 = 1.910 s. Frames at 1.2, 1.7 and 2.3 s
  // therefore lie before, between and after them, and the one at 3.5 s serves as the background.
  const Bytes blank = frame(sup, false, 35, false), before = frame(sup, false, 12, false),
              halfway = frame(sup, false, 17, false), shown = frame(sup, false, 23, false);
  ASSERT_FALSE(blank.empty());
  EXPECT_TRUE(before == blank);
  EXPECT_TRUE(halfway != blank && halfway != shown);
  EXPECT_TRUE(shown != blank);
  // The caption's first pixel (RGB), over the blue background 0x204060.
  const std::size_t at = (std::size_t{100} * 1920 + 100) * 3;
  // The offset is (100 * 1920 + 100) * 3 = 576300, the red byte of that pixel. Red must rise from
  // the background through the half step to the full caption, which shows a real blend and not
  // just some change.
  EXPECT_LT(halfway[at], shown[at]);
  EXPECT_GT(halfway[at], blank[at]);
}

TEST_F(PgsCli, BadInputIsAnErrorAndLeavesNoFile) {
  const auto units = captions();
  Bytes noise = spRecords(std::span(units).first(1));
  // With the record header intact the file is still recognised as sub-pictures, so the failure has
  // to come from decoding the unit, a different error from that of text.sup.
  std::fill(noise.begin() + 20, noise.end(), 0x5A);  // the size and control offset stay, the rest is noise
  writeBytes(path("noise.sup"), noise);
  writeBytes(path("text.sup"), Bytes{'n', 'o', ' ', 'r', 'e', 'c', 'o', 'r', 'd'});
  writeBytes(path("empty.sup"), {});
  struct Case {
    std::string input, output, error;
  };
  const Case cases[] = {
      {"text.sup", "text.pgs.sup",
       "The file \"text.sup\" holds no sub-picture record: it is not a sub-picture file that Demux wrote."},
      {"empty.sup", "empty.pgs.sup",
       "The file \"empty.sup\" holds no sub-picture record: it is not a sub-picture file that Demux wrote."},
      {"noise.sup", "noise.pgs.sup", "No sub-picture unit in \"noise.sup\" could be decoded: no PGS file was made."},
      {"missing.sup", "missing.pgs.sup", "Cannot open file \"missing.sup\""},
  };
  // Without --output the result would take the default name beside the input, which is the file
  // that must not exist afterwards.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const CliResult r = runCli({"pgs", c.input}, dir_->path.string());
    EXPECT_EQ(r.status, 1);
    // Only the start of the message is fixed, which leaves room for further text after it, such as
    // a reason for the failed opening.
    EXPECT_EQ(r.err.rfind("kestrix-cli: " + c.error, 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(path(c.output)));
  }
  // The reason for each skipped caption goes to standard output, while standard error holds the
  // verdict on the whole file.
  const CliResult noiseRun = runCli({"pgs", "noise.sup"}, dir_->path.string());
  EXPECT_NE(noiseRun.out.find("noise.sup: caption 1 at 0:00:01.000 skipped: "), std::string::npos) << noiseRun.out;

  // "./text.sup" is the same file spelled differently, so comparing the two arguments as text
  // wouldn't notice it. The input must be refused before the output is opened, or opening it would
  // empty the source: its 9 bytes have to be there still.
  const CliResult same = runCli({"pgs", "text.sup", "--output", "./text.sup"}, dir_->path.string());
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find("It is the file being converted."), std::string::npos) << same.err;
  EXPECT_EQ(readBytes(path("text.sup")).size(), 9u);
}

}  // namespace
}  // namespace kx
