/*
 * Runs the whole Read EVO step against a headless window and checks what it leaves behind: boxes,
 * buttons, log lines and frame counts. A typical test writes program-stream bytes into a scratch
 * directory, names one file with chooseSource, sets options and hooks, and then calls runReadEvo,
 * which scans that file and may go on to a second part. Results are read back from the window and
 * state that the run itself works on, so options and hooks must be in place before the call. One
 * test skips the run and calls logFrameCounts directly.
 */
#include "scan/read_evo_run.h"

#include <gtest/gtest.h>

#include <map>

#include "fixtures/headless_session.h"
#include "fixtures/ps_builder.h"
#include "fixtures/scratch_dir.h"
#include "model/boxes.h"
#include "base/error.h"

namespace kx::test {
namespace {

using namespace kx::fixtures;

// GoogleTest builds a new fixture object for each test, so window, state and scratch directory
// start fresh every time. Within one test they persist from run to run.
struct ReadEvoRunTest : ::testing::Test, HeadlessSession {
  ScratchDir dir;
};

TEST_F(ReadEvoRunTest, ChecksAndCaptionsTheBoxesOfTheStreamsFound) {
  window.setOption(OptionBox::Details, false);
  window.setBoxChecked(audioBox(5), true);  // a stale check that the run clears
  chooseSource(dir.write(
      "movie.EVO", packsOf({pesPacket(0xE0, {.pts = 1, .dts = 1}, {}), pesPacket(0xBD, {.pts = 1}, {0xC0, 1, 0, 1}),
                            pesPacket(0xBD, {.pts = 1}, {0xC2, 1, 0, 1}), pesPacket(0xBD, {.pts = 1}, {0x20}),
                            pesPacket(0xBD, {.pts = 1}, {0x61}), pesPacket(0xBD, {.pts = 1}, {0x21})})));
  runReadEvo(ctx);
  // 0x61 arrives before 0x21 and both carry number 1, so 0x61 claims subpicture slot 1 and 0x21
  // moves to the highest free slot with a box, 15. Audio ids 0xC0 and 0xC2 take slots 0 and 2,
  // which leaves audio box 1 without a stream.
  const std::map<int, std::string> expected = {
      {videoBox(0), "MPEG-2.stream.0"},        {audioBox(0), "DD+.stream.00"},
      {audioBox(2), "DD+.stream.02"},          {subpictureBox(0), "Subpicture.00"},
      {subpictureBox(1), "Ext.Subpicture.01"}, {subpictureBox(15), "Subpicture.15"}};
  // The loop visits every box, not just the expected ones, so a surviving check on audio box 5 or
  // a wrong caption on an empty slot fails too.
  for (int box = 0; box < kBoxCount; ++box) {
    const auto it = expected.find(box);
    EXPECT_EQ(window.boxEnabled(box), it != expected.end()) << boxControlName(box);
    EXPECT_EQ(window.boxChecked(box), it != expected.end()) << boxControlName(box);
    EXPECT_EQ(window.boxCaption(box), it != expected.end() ? it->second : std::string(noStreamCaption(box)));
  }
  EXPECT_TRUE(window.buttonEnabled(Button::Demux));
  EXPECT_TRUE(window.buttonEnabled(Button::Check));
  EXPECT_EQ(window.panels, (std::array<std::string, 2>{"Ready", ""}));
  EXPECT_EQ(window.lines.front(), "Opening file movie.EVO");
  // A few short packets come to less than one megabyte, and the size is logged in whole megabytes.
  EXPECT_EQ(window.lines[1], "File size: 0 Mbytes.");
  EXPECT_EQ(window.lines.back(), "");
}

// Continuing needs the option, a shared stem and the exact endings "_1.EVO" and "_2.EVO"; each
// case after the first breaks one of these. Of the three, only the difference in letter case is
// reported, ahead of the opening line.
TEST_F(ReadEvoRunTest, ContinuesWithTheSecondPartOnlyWhenTheRuleApplies) {
  const Bytes first = packsOf({pesPacket(0xE0, {.pts = 1, .dts = 1}, {0, 0, 1, 0})});
  // The first part holds one picture start code, 00 00 01 00, and this one holds two, so a
  // continued run must total 1 + 2 = 3 frames. The DTS HD stream 0x88 exists only here, so audio
  // box 0 also shows whether this part was read.
  const Bytes second = packsOf(
      {pesPacket(0xE0, {.pts = 1, .dts = 1}, {0, 0, 1, 0, 0, 0, 1, 0}), pesPacket(0xBD, {.pts = 1}, {0x88, 1, 0, 1})});
  window.setOption(OptionBox::Details, false);
  const struct {
    const char* firstName;
    const char* secondName;
    bool option;
    bool continues;
    const char* said = nullptr;  // a line before the run's own
  } cases[] = {
      {"FEATURE_1.EVO", "FEATURE_2.EVO", true, true},
      {"FEATURE_1.EVO", "OTHER_2.EVO", true, false},
      {"FEATURE_1.EVO", "FEATURE_2.EVO", false, false},
      {"FEATURE_1.evo", "FEATURE_2.EVO", true, false,
       "FEATURE_2.EVO is not read as the second part: the names differ in case from \"_1.EVO\" and \"_2.EVO\" (the "
       "Matroska run reads it)."},
  };
  for (const auto& c : cases) {
    // A directory per case keeps the FEATURE_2.EVO of one case from being found by the next.
    ScratchDir caseDir;
    caseDir.write(c.secondName, second);
    chooseSource(caseDir.write(c.firstName, first));
    window.setOption(OptionBox::Continue, c.option);
    window.lines.clear();
    runReadEvo(ctx);
    std::vector<std::string> expected;
    if (c.said) expected.push_back(c.said);
    expected.insert(expected.end(), {std::string("Opening file ") + c.firstName, "File size: 0 Mbytes.",
                                     "MPEG-2 video stream 0 found!"});
    // The second pass starts with empty slot tables, so it announces video stream 0 again.
    if (c.continues)
      expected.insert(expected.end(),
                      {"Continue on FEATURE_2.EVO", "MPEG-2 video stream 0 found!", "DTS HD audio stream 0 found!"});
    expected.insert(expected.end(), {"Done.", ""});
    expected.push_back(c.continues ? "3 frames (0:00:00 s) count in video stream 0."
                                   : "1 frames (0:00:00 s) count in video stream 0.");
    expected.push_back("");
    EXPECT_EQ(window.lines, expected) << c.firstName << " + " << c.secondName;
    // Nine characters give "FEATURE_1" for each case, so going on to the second part must neither
    // replace nor extend the base name.
    EXPECT_EQ(state.evoBaseName, std::string(c.firstName).substr(0, 9));  // never grows
    EXPECT_EQ(window.boxChecked(audioBox(0)), c.continues);
  }
}

// Each pass resets the slot tables; the boxes still offer every stream
// that either part holds, captioned as the first part that holds it has it.
TEST_F(ReadEvoRunTest, AStreamOfEitherPartHasABox) {
  dir.write("FEATURE_1.EVO",
            packsOf({pesPacket(0xE0, {.pts = 1, .dts = 1}, {0, 0, 1, 0}), pesPacket(0xBD, {.pts = 1}, {0x80, 1, 0, 1}),
                     pesPacket(0xBD, {.pts = 1}, {0x89, 1, 0, 1})}));
  // Here 0x81 and 0xC1 both map to audio slot 1, which 0x89 already held in the first part. The
  // box must therefore keep the caption "DTSHD.stream.01" although the last pass saw DD there.
  dir.write("FEATURE_2.EVO",
            packsOf({pesPacket(0xE0, {.pts = 1, .dts = 1}, {0, 0, 1, 0}), pesPacket(0xBD, {.pts = 1}, {0x81, 1, 0, 1}),
                     pesPacket(0xBD, {.pts = 1}, {0xC1, 1, 0, 1})}));
  chooseSource(dir.at("FEATURE_1.EVO"));
  window.setOption(OptionBox::Continue, true);
  runReadEvo(ctx);
  const struct {
    int box;
    const char* caption;  // nullptr: no stream, box disabled
  } boxes[] = {{audioBox(0), "DD.stream.00"}, {audioBox(1), "DTSHD.stream.01"}, {audioBox(2), nullptr}};
  for (const auto& b : boxes) {
    EXPECT_EQ(window.boxEnabled(b.box), b.caption != nullptr) << b.box;
    EXPECT_EQ(window.boxChecked(b.box), b.caption != nullptr) << b.box;
    if (b.caption) {
      EXPECT_EQ(window.boxCaption(b.box), b.caption);
    }
  }
}

TEST_F(ReadEvoRunTest, CancelInTheFirstPartSkipsTheSecond) {
  Bytes first = packsOf({pesPacket(0xE0, {.pts = 1, .dts = 1}, {0, 0, 1, 0})});
  // The window's events run once 4 MiB are read, so the filler gives the hook below its chance to
  // cancel during the first part.
  first.resize(4 * 1048576, 0xFF);
  dir.write("FEATURE_2.EVO", packsOf({pesPacket(0xBD, {.pts = 1}, {0x88, 1, 0, 1})}));
  chooseSource(dir.write("FEATURE_1.EVO", first));
  window.setOption(OptionBox::Details, false);
  window.onProcessEvents = [&] { state.cancelRequested = true; };
  runReadEvo(ctx);
  // A cancelled pass zeroes its frame counts, so no count line follows "Done.", although the first
  // part holds a picture.
  EXPECT_EQ(window.lines, (std::vector<std::string>{"Opening file FEATURE_1.EVO", "File size: 4 Mbytes.",
                                                    "MPEG-2 video stream 0 found!", "Done.", ""}));
  EXPECT_TRUE(window.boxChecked(videoBox(0)));
}

TEST_F(ReadEvoRunTest, CountsPicturesPerVideoType) {
  // MPEG-2 picture start codes; H.264 delimiters with nal_ref_idc 0 only;
  // VC-1 frame start codes. A start code cut between two packets of a
  // stream counts once; a run beginning 00 01 xx completes one only at the
  // start of a pass, where nothing came before it.
  const Bytes source = packsOf({pesPacket(0xE0, {.pts = 1, .dts = 1}, {0, 1, 0, 7, 0, 0, 1, 0, 0, 0, 1, 0xB3}),
                                pesPacket(0xFD, {.pts = 1, .dts = 1, .streamIdExtension = 0x56},
                                          {0, 0, 1, 0x0D, 0, 0, 1, 0x0F, 0, 0, 1, 0x0D, 0, 0}),
                                pesPacket(0xE0, {.pts = 1, .dts = 1}, {0, 0, 1, 0}),
                                pesPacket(0xFD, {.pts = 1, .dts = 1, .streamIdExtension = 0x56}, {1, 0x0D}),
                                pesPacket(0xE0, {.pts = 1, .dts = 1}, {7, 1, 0})});
  window.setOption(OptionBox::Details, false);
  chooseSource(dir.write("movie.EVO", source));
  runReadEvo(ctx);
  // In slot 0 the opening 00 01 00, the 00 00 01 00 after it and the third packet's code make 3;
  // 00 00 01 B3 is no picture. In slot 1 two 0D codes are whole, and the third is split as 00 00 |
  // 01 0D with an MPEG-2 packet in between, so each stream must remember its own last bytes.
  EXPECT_EQ(state.frameCounts, (std::array<std::int32_t, 2>{3, 3}));

  const Bytes h264 = packsOf({pesPacket(0xE2, {.pts = 1, .dts = 1}, {0, 0, 1, 9, 0x10, 0, 0, 1, 0x29, 0, 0, 0, 1, 9})});
  chooseSource(dir.write("avc.EVO", h264));
  runReadEvo(ctx);
  // Bytes 09 count twice; 0x29 is also a delimiter, but its nal_ref_idc is 1. The total is 2 and
  // not 3 + 2, because a new run starts its counts afresh.
  EXPECT_EQ(state.frameCounts, (std::array<std::int32_t, 2>{2, 0}));
}

// With "Detailed info" each LPCM stream's first header is described; the
// later packets of a stream add nothing to the log.
TEST_F(ReadEvoRunTest, DetailsDescribeEachLpcmStream) {
  chooseSource(
      dir.write("movie.EVO", packsOf({pesPacket(0xBD, {.pts = 0x1000}, {0xA0, 1, 0, 4, 0, 0x91, 0x80, 1, 2}),
                                      pesPacket(0xBD, {.pts = 0x2000}, {0xA3, 1, 0, 4, 0, 0xC5, 0x80, 1, 2}),
                                      pesPacket(0xBD, {.pts = 0x1100}, {0xA0, 1, 0, 4, 1, 0x05, 0x80, 1, 2})})));
  runReadEvo(ctx);
  // 0x91 is binary 10 01 0 001: 24 bits, 96000 Hz and 1 + 1 = 2 channels. 0xC5 starts with 11, the
  // reserved quantisation, and its line ends there. The third packet's 0x05 differs from 0x91 but
  // belongs to stream 0, which is already described.
  const std::vector<std::string> expected = {"LPCM audio stream 0 found!",
                                             "   First PTS = 00001000",
                                             "   Stream 0 is LPCM, 24 bits, 96000 Hz, 2 channels",
                                             "LPCM audio stream 3 found!",
                                             "   First PTS = 00002000",
                                             "   Stream 3 is LPCM, reserved quantisation",
                                             "Done."};
  // Skips the opening and file size lines, then takes the seven lines up to "Done.".
  EXPECT_EQ(std::vector<std::string>(window.lines.begin() + 2, window.lines.begin() + 9), expected);
}

TEST_F(ReadEvoRunTest, FrameCountLinesPlayTheCountsAtAFixedRate) {
  state.frameCounts = {24000, 0};
  // The rate is passed as a fraction, so seconds are frames * 1001 / 24000: 24000 frames last 1001
  // s, or 0:16:41. Below, 86400 * 1000 / 23976 is 3603.6 s, cut to 1:00:03. A slot with a count of
  // 0 gets no line.
  logFrameCounts(ctx, 24000, 1001);
  state.frameCounts = {0, 86400};
  logFrameCounts(ctx, 23976, 1000);
  EXPECT_EQ(window.lines, (std::vector<std::string>{"24000 frames (0:16:41 s) count in video stream 0.",
                                                    "86400 frames (1:00:03 s) count in video stream 1."}));
}

TEST_F(ReadEvoRunTest, AMissingSourceLeavesTheBoxesResetAndReadEvoDisabled) {
  chooseSource(dir.at("gone.EVO"));
  window.setBoxChecked(audioBox(1), true);
  // The inner handler checks that the message holds both the file name and the system's reason,
  // then rethrows so that EXPECT_THROW still sees the exception type.
  EXPECT_THROW(
      {
        try {
          runReadEvo(ctx);
        } catch (const Error& e) {
          EXPECT_NE(std::string(e.what()).find("gone.EVO"), std::string::npos);
          EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
          throw;
        }
      },
      Error);
  EXPECT_FALSE(window.buttonEnabled(Button::Check));
  EXPECT_FALSE(state.source.isOpen());
  // The check set after choosing the source survives the failed run, but the box is disabled.
  EXPECT_TRUE(window.boxChecked(audioBox(1)));
  EXPECT_FALSE(window.boxEnabled(audioBox(1)));
}

}  // namespace
}  // namespace kx::test
