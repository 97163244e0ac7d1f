/*
 * Runs runRebuild against small program streams built pack by pack and compares the written file
 * with an expected one derived from the same source. The usual path is to write a source into the
 * scratch folder, set up boxes, ids and work folder, run, then check the output bytes, the log
 * lines and the state left behind. Expected files are made by leaving out packs of dropped streams
 * and patching the id byte and the two system header bounds in the others. Box, window and state
 * settings live in the fixture and carry over between the cases of a loop, so a case has to set
 * again what an earlier one changed. Further tests cover cancelling, progress, failures and output
 * paths that lead back to a source.
 */
#include "runs/rebuild_run.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#ifndef _WIN32
#include "fixtures/file_size_limit.h"
#endif
#include "fixtures/headless_session.h"
#include "rebuild_fixture.h"
#include "model/boxes.h"
#include "base/error.h"
#include "model/run_flags.h"

namespace kx::test {
namespace {

// A stream as its packs show it: many streams share id 0xBD and differ only in substream, so both
// fields are needed to tell them apart. Streams without a substream carry kNoSubstream.
struct Stream {
  std::uint8_t streamId;
  int substream;
};

struct RebuildRun : ::testing::Test, fixtures::HeadlessSession {
  ScratchDir dir;

  // The boxes and tables as a Read EVO run leaves them for these streams.
  void scanned(const std::map<int, int>& idByBox) {
    // Boxes absent from the map keep whatever state they had, so a caller that loops over cases
    // passes the full set; that also checks again the box unchecked by the case before.
    for (const auto& [box, id] : idByBox) {
      const int slot = boxSlot(box);
      switch (boxGroup(box)) {
        case BoxGroup::Video: state.videoIds[slot] = id; break;
        case BoxGroup::Audio: state.audioIds[slot] = id; break;
        case BoxGroup::Subpicture: state.subpictureIds[slot] = id; break;
      }
      window.setBoxEnabled(box, true);
      window.setBoxChecked(box, true);
    }
  }

  // Takes a copy of the second panel's text at each round of window events, since the run clears
  // that panel when it ends.
  std::vector<std::string> runAndCollectProgress() {
    std::vector<std::string> progress;
    window.onProcessEvents = [&] { progress.push_back(window.panels[1]); };
    runRebuild(ctx);
    return progress;
  }
};

// The fill value goes up with every pack, counting system header packs too, which do not use it.
// Packs of the same stream thereby get different fills, and a swapped or repeated pack shows up in
// the comparison. It wraps after 256 packs.
Bytes packsOf(const std::vector<Stream>& streams, std::uint8_t fill = 0) {
  Bytes all;
  for (const Stream& s : streams) {
    append(all, s.streamId == 0xBB ? systemHeaderPack() : pesPack(s.streamId, s.substream, fill));
    ++fill;
  }
  return all;
}

Bytes repeated(std::size_t packs, Stream stream) { return packsOf(std::vector<Stream>(packs, stream)); }

TEST_F(RebuildRun, DropsTheUncheckedStreamRenumbersTheRestAndCopiesEverythingElse) {
  // One pack of each stream in this order, round after round; the file ends
  // in a short pack. 0x30, 0x70, navigation, padding and 0xE4 have no box.
  const std::vector<Stream> round = {{0xBB, kNoSubstream}, {0xFD, 0x55}, {0xE1, kNoSubstream}, {0xBD, 0x80},
                                     {0xBD, 0x89},         {0xBD, 0xA2}, {0xBD, 0xB3},         {0xBD, 0xC4},
                                     {0xBD, 0xC5},         {0xBD, 0x20}, {0xBD, 0x61},         {0xBD, 0x22},
                                     {0xBD, 0x30},         {0xBD, 0x70}, {0xBE, kNoSubstream}, {0xE4, kNoSubstream}};
  // Runs parallel to the source: order[i] names the stream of the pack that begins at byte i *
  // kPack. The expected output is built from this pairing, so whatever is added to one must be
  // added to the other.
  std::vector<Stream> order;  // the stream of each pack of the source
  for (int r = 0; r < 10; ++r) order.insert(order.end(), round.begin(), round.end());  // 160 packs: > 256 KiB
  Bytes source = packsOf(order);
  // The last pack is cut to 300 bytes. Its stream, 0xC5, is dropped in none of the cases but
  // renumbered in several, so the short pack must be both kept and patched.
  const Bytes tail = pesPack(0xBD, 0xC5, 99);
  source.insert(source.end(), tail.begin(), tail.begin() + 300);
  order.push_back({0xBD, 0xC5});
  const std::string sourcePath = dir.write("movie.EVO", source);

  const struct {
    const char* what;
    int box;  // the one unchecked
    Stream dropped;
    // Old id byte to new, for the ids that change. Audio is numbered across all formats by
    // position among the kept boxes, while the base of the format stays: without slot 0, 0x89
    // becomes 0x88 and 0xA2 becomes 0xA1. Sub-pictures follow the same rule, so dropping 0x20
    // turns 0x61 into 0x60 and 0x22 into 0x21.
    std::map<int, int> newIds;
    // The audio count sits above the two low bits, which stay 01: 6 << 2 | 1 is 0x19 and 5 << 2 |
    // 1 is 0x15. The video count is added to 0xE0, so two boxes give 0xE2.
    std::uint8_t byte23, byte24;  // bounds: 5 or 6 audio boxes, 1 or 2 video boxes
  } cases[] = {
      {"VC-1", videoBox(0), {0xFD, 0x55}, {{0xE1, 0xE0}}, 0x19, 0xE1},
      {"MPEG-2", videoBox(1), {0xE1, kNoSubstream}, {}, 0x19, 0xE1},
      {"AC-3",
       audioBox(0),
       {0xBD, 0x80},
       {{0x89, 0x88}, {0xA2, 0xA1}, {0xB3, 0xB2}, {0xC4, 0xC3}, {0xC5, 0xC4}},
       0x15,
       0xE2},
      {"DTS", audioBox(1), {0xBD, 0x89}, {{0xA2, 0xA1}, {0xB3, 0xB2}, {0xC4, 0xC3}, {0xC5, 0xC4}}, 0x15, 0xE2},
      {"LPCM", audioBox(2), {0xBD, 0xA2}, {{0xB3, 0xB2}, {0xC4, 0xC3}, {0xC5, 0xC4}}, 0x15, 0xE2},
      {"MLP", audioBox(3), {0xBD, 0xB3}, {{0xC4, 0xC3}, {0xC5, 0xC4}}, 0x15, 0xE2},
      {"E-AC-3", audioBox(4), {0xBD, 0xC4}, {{0xC5, 0xC4}}, 0x15, 0xE2},
      {"sub-picture", subpictureBox(0), {0xBD, 0x20}, {{0x61, 0x60}, {0x22, 0x21}}, 0x19, 0xE2},
      {"extended sub-picture", subpictureBox(1), {0xBD, 0x61}, {{0x22, 0x21}}, 0x19, 0xE2},
  };
  for (const auto& c : cases) {
    scanned({{videoBox(0), 0x55},
             {videoBox(1), 0xE1},
             {audioBox(0), 0x80},
             {audioBox(1), 0x89},
             {audioBox(2), 0xA2},
             {audioBox(3), 0xB3},
             {audioBox(4), 0xC4},
             {audioBox(5), 0xC5},
             {subpictureBox(0), 0x20},
             {subpictureBox(1), 0x61},
             {subpictureBox(2), 0x22}});
    window.setBoxChecked(c.box, false);
    chooseSource(sourcePath);
    window.setEditText(Edit::Workdir, dir.at("out"));
    // The folder must exist before the run, which reports an error for a missing one instead of
    // creating it.
    std::filesystem::create_directories(dir.at("out"));

    runRebuild(ctx);

    Bytes expected;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Stream s = order[i];
      const std::size_t at = i * kPack;
      // The upper bound is clamped for the short last pack: pack 160 begins at byte 327680 and the
      // source ends at 327980.
      Bytes pack(source.begin() + static_cast<std::ptrdiff_t>(at),
                 source.begin() + static_cast<std::ptrdiff_t>(std::min(at + kPack, source.size())));
      // Id and substream are compared together; the id alone would drop all the 0xBD streams at
      // once.
      if (s.streamId == c.dropped.streamId && s.substream == c.dropped.substream) continue;
      const std::size_t idAt = idOffset(s.streamId);
      if (s.streamId == 0xBB) {
        pack[23] = c.byte23;
        pack[24] = c.byte24;
      } else if (const auto it = c.newIds.find(pack[idAt]); it != c.newIds.end()) {
        pack[idAt] = static_cast<std::uint8_t>(it->second);
      }
      append(expected, pack);
    }
    const Bytes output = readBytes(dir.at("out/movie.rebuilt.EVO"));
    EXPECT_EQ(output.size(), expected.size()) << c.what;
    // Compared inside EXPECT_TRUE so that a mismatch reports one offset rather than printing both
    // buffers.
    EXPECT_TRUE(output == expected) << c.what << ": first difference at byte " << firstDifference(output, expected);
  }
}

// With 0xC0 unchecked, 0xC1 becomes 0xC0 and 0xC2 becomes 0xC1, in both parts alike. The second
// part has its streams in another order, so numbering it afresh by appearance could not be relied
// on to give the same ids.
TEST_F(RebuildRun, ATwoPartFeatureGoesIntoOneFileWithTheIdsCarriedOver) {
  const Bytes first = packsOf({{0xBB, kNoSubstream}, {0xBD, 0xC0}, {0xBD, 0xC1}, {0xE0, kNoSubstream}});
  const Bytes second = packsOf({{0xBD, 0xC1}, {0xBD, 0xC2}, {0xBD, 0xC0}, {0xE0, kNoSubstream}}, 10);
  std::filesystem::create_directories(dir.at("out"));
  const struct {
    bool option;
    const char* output;
    bool bothParts;
  } cases[] = {{true, "out/FEATURE_1_2.rebuilt.EVO", true}, {false, "out/FEATURE_1.rebuilt.EVO", false}};
  for (const auto& c : cases) {
    // Written in both cases, so that the option alone decides whether the second part is read.
    dir.write("FEATURE_2.EVO", second);
    chooseSource(dir.write("FEATURE_1.EVO", first));
    window.setEditText(Edit::Workdir, dir.at("out"));  // no trailing separator
    window.setOption(OptionBox::Continue, c.option);
    // First part: 0xC0 unchecked in slot 0; the second part brings 0xC2.
    scanned({{videoBox(0), 0xE0}, {audioBox(0), 0xC0}, {audioBox(1), 0xC1}, {audioBox(2), 0xC2}});
    window.setBoxChecked(audioBox(0), false);
    window.lines.clear();

    runRebuild(ctx);

    Bytes expected;
    // Appends one pack of a part to the expected file; a newId of -1 leaves the id as it is.
    const auto take = [&](const Bytes& from, std::size_t pack, int newId = -1) {
      Bytes p(from.begin() + static_cast<std::ptrdiff_t>(pack * kPack),
              from.begin() + static_cast<std::ptrdiff_t>((pack + 1) * kPack));
      // The address tells the parts apart: pack 0 of the first is the system header, pack 0 of the
      // second is an ordinary audio pack. The bound counts checked boxes, not streams present, so
      // it is two even when the first part, with just 0xC1 left, is the whole output.
      if (pack == 0 && &from == &first) {
        p[23] = 0x09;  // two audio boxes
        p[24] = 0xE1;  // one video box
      }
      // Byte 17 is the stream id: a 14-byte pack header and the three bytes 00 00 01 come before
      // it.
      if (newId >= 0) p[idOffset(p[17])] = static_cast<std::uint8_t>(newId);
      append(expected, p);
    };
    take(first, 0);
    take(first, 2, 0xC0);
    take(first, 3, 0xE0);
    if (c.bothParts) {
      take(second, 0, 0xC0);
      take(second, 1, 0xC1);
      take(second, 3, 0xE0);
    }
    const std::string output = dir.at(c.output);
    EXPECT_TRUE(readBytes(output) == expected) << c.output;

    std::vector<std::string> log = {"Opening file FEATURE_1.EVO", "File size: 0 Mbytes.", "Creating " + output};
    if (c.bothParts) log.push_back("Continue on FEATURE_2.EVO");
    log.insert(log.end(), {"Done.", ""});
    EXPECT_EQ(window.lines, log);
    // The base name stays that of the first part, although the joined output is named FEATURE_1_2.
    EXPECT_EQ(state.evoBaseName, "FEATURE_1");
    EXPECT_EQ(window.panels, (std::array<std::string, 2>{"Ready", ""}));
    EXPECT_TRUE(window.buttonEnabled(Button::Rebuild));
    EXPECT_FALSE(window.buttonEnabled(Button::Demux));
    EXPECT_FALSE(window.buttonEnabled(Button::Cancel));
    EXPECT_TRUE(state.askBeforeCancel);
    EXPECT_FALSE(state.source.isOpen());
  }
}

// MPEG audio (stream ids 0xC0-0xDF) has no box: as Read EVO finds it, it
// is kept and numbered with the audio, 0xD0-0xDF in blocks of eight.
TEST_F(RebuildRun, MpegAudioOverTheWholeRangeIsScannedAndNumberedWithTheAudio) {
  const Bytes source = packsOf({{0xBB, kNoSubstream},
                                {0xBD, 0x80},
                                {0xD1, kNoSubstream},
                                {0xC0, kNoSubstream},
                                {0xDF, kNoSubstream},
                                {0xD1, kNoSubstream}});
  readEvo(dir.write("movie.EVO", source));
  // Bit n stands for stream id 0xC0 + n, so 0xD1 sets bit 0x11 and 0xDF sets bit 0x1F.
  EXPECT_EQ(state.mpegAudioStreams, 1u << 0 | 1u << 0x11 | 1u << 0x1F);
  window.setBoxChecked(audioBox(0), false);  // 0x80
  window.setEditText(Edit::Workdir, dir.at(""));

  runRebuild(ctx);

  Bytes expected;
  // Pack index and new id; pack 1, the unchecked 0x80, is left out. The rest are numbered in the
  // order they were found: 0xD1 is 0 and becomes 0xD0, 0xC0 is 1 and becomes 0xC1, 0xDF is 2 and,
  // in the block starting at 0xD8, becomes 0xDA.
  const std::pair<std::size_t, int> kept[] = {{0, -1}, {2, 0xD0}, {3, 0xC1}, {4, 0xDA}, {5, 0xD0}};
  for (const auto& [pack, newId] : kept) {
    Bytes p(source.begin() + static_cast<std::ptrdiff_t>(pack * kPack),
            source.begin() + static_cast<std::ptrdiff_t>((pack + 1) * kPack));
    if (pack == 0) {  // no audio or video box checked
      // The three MPEG audio streams are kept but not counted, as they have no box: 0 << 2 | 1 is
      // 0x01.
      p[23] = 0x01;
      p[24] = 0xE0;
    }
    if (newId >= 0) p[idOffset(p[17])] = static_cast<std::uint8_t>(newId);
    append(expected, p);
  }
  const Bytes output = readBytes(dir.at("movie.rebuilt.EVO"));
  EXPECT_TRUE(output == expected) << "first difference at byte " << firstDifference(output, expected);
}

TEST_F(RebuildRun, CancelStopsAfterThePackInHandAndSkipsTheSecondPart) {
  dir.write("FEATURE_2.EVO", repeated(4, {0xE0, kNoSubstream}));
  chooseSource(dir.write("FEATURE_1.EVO", repeated(2048 + 5, {0xE0, kNoSubstream})));
  window.setEditText(Edit::Workdir, dir.at(""));
  window.onProcessEvents = [&] { requestCancel(state, [] { return true; }); };

  runRebuild(ctx);

  // The events run once, when 2048 packs of 2048 bytes are through. Those are all written; the
  // five packs after them and the second part are not. The name still holds both parts because the
  // output is created before the pass.
  EXPECT_EQ(std::filesystem::file_size(dir.at("FEATURE_1_2.rebuilt.EVO")), 4194304u);
  EXPECT_EQ(window.eventRounds, 1);
  EXPECT_EQ(window.lines,
            (std::vector<std::string>{
                "Opening file FEATURE_1.EVO", "File size: 4 Mbytes.", "Creating " + dir.at("FEATURE_1_2.rebuilt.EVO"),
                "Cut short: " + dir.at("FEATURE_1_2.rebuilt.EVO") + " (4 Mbytes)", "Cancelled.", ""}));
}

// The 4 MiB mark falls together with the end of the source, and the run must not report that point
// twice.
TEST_F(RebuildRun, ASourceOfExactlyFourMebibytesGivesOneProgressLine) {
  chooseSource(dir.write("movie.EVO", repeated(2048, {0xE0, kNoSubstream})));
  window.setEditText(Edit::Workdir, dir.at(""));
  EXPECT_EQ(runAndCollectProgress(),
            std::vector<std::string>{"Rebuilding movie.EVO 4/4 Mbytes, Remaining time: 0:00:01"});
  EXPECT_EQ(std::filesystem::file_size(dir.at("movie.rebuilt.EVO")), 4194304u);
}

TEST_F(RebuildRun, TheRebuiltFileNeverReplacesASource) {
  const Bytes source = repeated(3, {0xE0, kNoSubstream});
  const struct {
    const char* what;
    const char* output;
  } cases[] = {
      {"the same name", "movie.rebuilt.EVO"},
      {"a link to the source", "out/FEATURE_1.rebuilt.EVO"},
      {"a link to the second part", "out/FEATURE_1_2.rebuilt.EVO"},
  };
  for (const auto& c : cases) {
    ScratchDir caseDir;
    const std::string output = caseDir.at(c.output);
    std::string victim;
    if (c.output == std::string("movie.rebuilt.EVO")) {
      // A source path whose own name is the rebuilt name of the base name.
      victim = caseDir.write("movie.rebuilt.EVO", source);
      // Set by hand so that path and base name disagree: the base name movie leads to
      // movie.rebuilt.EVO, which is the source itself.
      window.setEditText(Edit::EvoFile, victim);
      state.evoFileName = "movie.EVO";
      state.evoBaseName = "movie";
      window.setEditText(Edit::Workdir, caseDir.at(""));
    } else {
      const std::string firstPart = caseDir.write("FEATURE_1.EVO", source);
      const std::string secondPart = caseDir.write("FEATURE_2.EVO", source);
      victim = std::string(c.what) == "a link to the source" ? firstPart : secondPart;
      // The option also decides the output name, so it has to match the link made below:
      // FEATURE_1_2 for the second part, FEATURE_1 for the first.
      window.setOption(OptionBox::Continue, victim == secondPart);
      std::filesystem::create_directories(caseDir.at("out"));
      std::error_code noSymlinks;  // Windows lets only privileged users make them
      // Output and source now differ as paths but are one file, so comparing the path texts would
      // not notice the clash.
      std::filesystem::create_symlink(victim, output, noSymlinks);
      if (noSymlinks) std::filesystem::create_hard_link(victim, output);
      chooseSource(firstPart);
      window.setEditText(Edit::Workdir, caseDir.at("out/"));
    }
    window.lines.clear();
    try {
      runRebuild(ctx);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + output + "\""), std::string::npos) << e.what();
    }
    EXPECT_TRUE(readBytes(victim) == source) << c.what;
    EXPECT_EQ(window.lines.size(), 2u) << c.what;  // the opening lines, no "Creating"
    EXPECT_FALSE(state.source.isOpen());
  }
}

TEST_F(RebuildRun, FailuresEndTheRunWithTheirErrorAndCloseTheSource) {
  chooseSource(dir.write("movie.EVO", repeated(200, {0xE0, kNoSubstream})));  // more than OutputFile buffers
  struct Case {
    const char* what;
    const char* workdir;
    std::string message;
    // The state expected of the Cancel button after the failure: a missing folder fails before the
    // run enables it, a failed write comes after. It also marks the case that needs the size
    // limit.
    bool cancelEnabled;
  };
  std::vector<Case> cases{
      {"a missing output folder", "missing", "\"" + dir.at("missing/movie.rebuilt.EVO") + "\"", false}};
#ifndef _WIN32  // a full disk is a file size limit, which Windows does not have
  cases.push_back({"a full disk", "full",
                   "Stream write error: \"" + dir.at("full/movie.rebuilt.EVO") + "\". File too large", true});
  std::filesystem::create_directories(dir.at("full"));
#endif
  for (const auto& c : cases) {
    window.setEditText(Edit::Workdir, dir.at(c.workdir));
    // Both buttons start disabled, so an enabled one afterwards is the run's own doing.
    window.setButtonEnabled(Button::Cancel, false);
    window.setButtonEnabled(Button::Rebuild, false);
    window.lines.clear();
    try {
#ifndef _WIN32
      // Declared inside the try block so that its lifetime ends before the checks below, also when
      // the run throws.
      std::optional<fixtures::FileSizeLimit> full;
      if (c.cancelEnabled) full.emplace(4096);
#endif
      runRebuild(ctx);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(state.source.isOpen()) << c.what;
    EXPECT_EQ(window.buttonEnabled(Button::Cancel), c.cancelEnabled) << c.what;
    EXPECT_FALSE(window.buttonEnabled(Button::Rebuild)) << c.what;
    EXPECT_NE(window.lines.back(), "") << c.what;  // no "Done." and empty line
  }
}

// With an empty base name the output would be called just .rebuilt.EVO. The run logs its opening
// line with an empty name and throws before creating that file.
TEST_F(RebuildRun, NoSourceChosenCreatesNothing) {
  window.setEditText(Edit::Workdir, dir.at(""));
  EXPECT_THROW(runRebuild(ctx), Error);
  EXPECT_FALSE(std::filesystem::exists(dir.at(".rebuilt.EVO")));
  EXPECT_EQ(window.lines, (std::vector<std::string>{"Opening file "}));
}

}  // namespace
}  // namespace kx::test
