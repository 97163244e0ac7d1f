#include "runs/demux_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include "fixtures/file_size_limit.h"
#endif
#include "fixtures/headless_session.h"
#include "fixtures/ps_builder.h"
#include "fixtures/scratch_dir.h"
#include "playlist/playlist_reader.h"
#include "runs/output_names.h"
#include "scan/read_evo_run.h"
#include "base/error.h"
#include "model/headless_window.h"
#include "model/source_selection.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace kx::fixtures;

// The streams of the small source below, as they are to come out.
const Bytes kVideo = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x01, 0x20,
                      0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0xFF};  // one picture
const Bytes kAudio0 = {0x0B, 0x77, 0x01, 0x02, 0x03};
const Bytes kAudio3 = {0x0B, 0x77, 0x33, 0x33};
const Bytes kSub1 = {0x00, 0x20, 0x00, 0x10, 0x55};

// MPEG-2 video 0xE0; AC-3 0x80 and 0x83 behind their 4-byte private header
// (id, frame count, first access unit pointer); sub-picture 0x21 behind its
// id. No time stamps, so the sub-picture output carries no "SP" record.
Bytes smallSource() {
  return joined(
      {packHeader(), pesPacket(0xE0, {}, kVideo), pesPacket(0xBD, {}, joined({{0x80, 0x01, 0x00, 0x01}, kAudio0})),
       pesPacket(0xBD, {}, joined({{0x83, 0x01, 0x00, 0x01}, kAudio3})), pesPacket(0xBD, {}, joined({{0x21}, kSub1}))});
}

struct DemuxRun : ::testing::Test, HeadlessSession {
  ScratchDir dir{"kx-demux-run-"};

  void SetUp() override { window.setEditText(Edit::Workdir, dir.path.string()); }

  // Chooses the source and runs Read EVO, as the user would before Demux;
  // the log then holds only what Demux writes.
  void readEvo(const std::string& source) {
    HeadlessSession::readEvo(source);
    window.lines.clear();
  }

  // Runs Demux expecting it to fail; returns the error's text.
  std::string failingDemux() {
    try {
      runDemux(ctx);
    } catch (const Error& e) {
      return e.what();
    }
    ADD_FAILURE() << "Demux did not fail";
    return {};
  }
};

TEST_F(DemuxRun, CreatesOneFilePerCheckedBoxInSlotOrder) {
  writeBytes(dir.at("movie.EVO"), smallSource());
  readEvo(dir.at("movie.EVO"));
  window.setBoxChecked(audioBox(0), false);
  window.setBoxChecked(videoBox(3), true);  // cbVideo2..7 have no output

  runDemux(ctx);

  const std::string base = dir.at("movie");
  EXPECT_EQ(window.lines,
            (std::vector<std::string>{
                "Opening file movie.EVO", "File size: 0 Mbytes.", "Creating " + base + ".MPEG-2.stream.0.mpv",
                "Creating " + base + ".DD.stream.03.mpa", "Creating " + base + ".Subpicture.01.sup", "Done.", "",
                "1 frames (0:00:00 s) count in video stream 0."}));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"movie.DD.stream.03.mpa", "movie.EVO", "movie.MPEG-2.stream.0.mpv",
                                                   "movie.Subpicture.01.sup"}));
  EXPECT_EQ(readBytes(base + ".MPEG-2.stream.0.mpv"), kVideo);
  EXPECT_EQ(readBytes(base + ".DD.stream.03.mpa"), kAudio3);
  EXPECT_EQ(readBytes(base + ".Subpicture.01.sup"), kSub1);
  EXPECT_EQ(window.panels, (std::array<std::string, 2>{"Ready", ""}));
  EXPECT_TRUE(window.buttonEnabled(Button::Demux));
  EXPECT_FALSE(state.source.isOpen());
  for (const auto& output : state.outputs) EXPECT_EQ(output, nullptr);
}

TEST(OutputFileName, CaptionAndExtensionAreOneComponentEach) {
  struct Case {
    const char *caption, *extension, *name;
  };
  const Case cases[] = {
      {"DD+.stream.00", "mpa", "out/F_1.DD+.stream.00.mpa"},
      {"DD+.stream.00", "", "out/F_1.DD+.stream.00."},  // an empty extension: the name ends in "."
      {"DD+ 5.1 Director/Writer\\Cast", "mpa", "out/F_1.DD+ 5.1 Director_Writer_Cast.mpa"},
      {"a:b*c?d\"e<f>g|h", "mpa", "out/F_1.a_b_c_d_e_f_g_h.mpa"},
      {"..", "..", "out/F_1.__.__"},
      {"Subpicture.00", "/sup", "out/F_1.Subpicture.00._sup"},
  };
  for (const auto& c : cases) EXPECT_EQ(outputFileName("out/F_1", c.caption, c.extension), c.name) << c.caption;
}

TEST_F(DemuxRun, OutputFolderTextDecidesWhereTheFilesLie) {
  writeBytes(dir.at("movie.EVO"), smallSource());
  fs::create_directory(dir.path / "out");
  struct Case {
    std::string workdir, created;
  };
  const Case cases[] = {
      {dir.at("out"), dir.at("out/movie.MPEG-2.stream.0.mpv")},
      {dir.at("out/"), dir.at("out/movie.MPEG-2.stream.0.mpv")},  // the separator is never doubled
      {"", "movie.MPEG-2.stream.0.mpv"},                          // the current folder
  };
  const fs::path before = fs::current_path();
  fs::current_path(dir.path);
  for (const auto& c : cases) {
    readEvo(dir.at("movie.EVO"));
    window.setBoxChecked(audioBox(0), false);
    window.setBoxChecked(audioBox(3), false);
    window.setBoxChecked(subpictureBox(1), false);
    window.setEditText(Edit::Workdir, c.workdir);
    runDemux(ctx);
    EXPECT_EQ(window.lines.at(2), "Creating " + c.created) << c.workdir;
    EXPECT_EQ(readBytes(c.created), kVideo) << c.workdir;
    fs::remove(c.created);
  }
  fs::current_path(before);
}

TEST_F(DemuxRun, PlaylistCaptionsAndExtensionSettingsShapeTheNames) {
  writeBytes(dir.at("movie.EVO"), smallSource());
  readEvo(dir.at("movie.EVO"));
  window.setBoxCaption(audioBox(3), "DD 2.0 Commentary/Director\\Cast");
  window.setEditText(Edit::VideoExt, "");
  window.setEditText(Edit::AudioExt, "ac3");
  window.setEditText(Edit::SubExt, "../x");

  runDemux(ctx);

#ifdef _WIN32
  const std::string videoName = "movie.MPEG-2.stream.0";  // Windows drops a dot that ends a file name
#else
  const std::string videoName = "movie.MPEG-2.stream.0.";
#endif
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"movie.DD 2.0 Commentary_Director_Cast.ac3", "movie.DD.stream.00.ac3",
                                      "movie.EVO", videoName, "movie.Subpicture.01..._x"}));
  EXPECT_EQ(readBytes(dir.at("movie.DD 2.0 Commentary_Director_Cast.ac3")), kAudio3);
}

// A playlist that names fewer streams than the source holds leaves the
// other boxes checked but disabled, where no click can uncheck them: they
// are not written (two of them would also share the name "No audio stream").
TEST_F(DemuxRun, AfterReadXplOnlyTheStreamsOfTheTitleAreWritten) {
  writeBytes(dir.at("movie.EVO"), smallSource());
  readEvo(dir.at("movie.EVO"));
  std::ofstream(dir.at("VPLST000.XPL")) << R"(<Playlist>
<VideoAttributeItem index="1" codec="MPEG-2"/>
<SubpictureAttributeItem index="1" codec="2bitRLE"/>
<Title displayName="Main">
<Clip src="file:///dvddisc/HVDVD_TS/movie.MAP"/>
<Video track="1" mediaAttr="1"/>
<Subtitle streamNumber="2" mediaAttr="1" description="English"/>
</Title>
</Playlist>
)";
  window.setEditText(Edit::XplFile, dir.at("VPLST000.XPL"));
  runReadXpl(ctx);
  ASSERT_TRUE(window.boxChecked(audioBox(0)) && !window.boxEnabled(audioBox(0)));
  ASSERT_TRUE(window.boxChecked(audioBox(3)) && !window.boxEnabled(audioBox(3)));

  runDemux(ctx);

  EXPECT_EQ(dir.names(), (std::vector<std::string>{"VPLST000.XPL", "movie.2bitRLE.stream.01.English.sup", "movie.EVO",
                                                   "movie.MPEG-2.stream.0.mpv"}));
  EXPECT_EQ(readBytes(dir.at("movie.MPEG-2.stream.0.mpv")), kVideo);
  EXPECT_EQ(readBytes(dir.at("movie.2bitRLE.stream.01.English.sup")), kSub1);
  EXPECT_EQ(state.frameCounts[0], 1);
}

// FEATURE_1.EVO and FEATURE_2.EVO carry the same streams; the outputs hold
// the first part's data, then the second's.
TEST_F(DemuxRun, TwoPartFeatureFillsOneSetOfOutputs) {
  const Bytes second = joined({packHeader(), pesPacket(0xE0, {}, {0x00, 0x00, 0x01, 0x00, 0x22}),
                               pesPacket(0xBD, {}, {0x80, 0x01, 0x00, 0x01, 0x44})});
  writeBytes(dir.at("FEATURE_1.EVO"), smallSource());
  writeBytes(dir.at("FEATURE_2.EVO"), second);

  for (int repeat = 0; repeat < 2; ++repeat) {  // repeating the runs does not grow the names
    readEvo(dir.at("FEATURE_1.EVO"));
    // The second part's scan left only its own streams; Demux writes a box
    // only when it is enabled as well as checked.
    window.setBoxEnabled(audioBox(3), true);
    window.setBoxChecked(audioBox(3), true);
    window.setBoxCaption(audioBox(3), "DD.stream.03");
    window.setBoxChecked(subpictureBox(1), false);
    runDemux(ctx);

    const std::string base = dir.at("FEATURE_1_2");
    EXPECT_EQ(window.lines,
              (std::vector<std::string>{
                  "Opening file FEATURE_1.EVO", "File size: 0 Mbytes.", "Creating " + base + ".MPEG-2.stream.0.mpv",
                  "Creating " + base + ".DD.stream.00.mpa", "Creating " + base + ".DD.stream.03.mpa",
                  "Continue on FEATURE_2.EVO", "Done.", "", "2 frames (0:00:00 s) count in video stream 0."}));
    EXPECT_EQ(readBytes(base + ".MPEG-2.stream.0.mpv"), joined({kVideo, {0x00, 0x00, 0x01, 0x00, 0x22}}));
    EXPECT_EQ(readBytes(base + ".DD.stream.00.mpa"), joined({kAudio0, {0x44}}));
    EXPECT_EQ(readBytes(base + ".DD.stream.03.mpa"), kAudio3);
    EXPECT_EQ(state.evoBaseName, "FEATURE_1");
  }
}

TEST_F(DemuxRun, OnlyAnUpperCaseFirstPartWithItsSecondPartContinues) {
  struct Case {
    const char* source;
    bool secondPresent, continueChecked;
    const char* note;  // the line that names a second part left unread, if any
  };
  const Case cases[] = {
      // the rule is case-sensitive, and the run says which file it leaves
      {"FEATURE_1.evo", true, true,
       "FEATURE_2.EVO is not read as the second part: the names differ in case from \"_1.EVO\" and \"_2.EVO\" "
       "(the Matroska run reads it)."},
      {"FEATURE_1.EVO", false, true, nullptr},  // no second part
      {"FEATURE_1.EVO", true, false, nullptr},  // the option is off
  };
  for (const auto& c : cases) {
    fs::remove_all(dir.path);
    fs::create_directory(dir.path);
    writeBytes(dir.at(c.source), smallSource());
    if (c.secondPresent) writeBytes(dir.at("FEATURE_2.EVO"), smallSource());
    window.setOption(OptionBox::Continue, c.continueChecked);
    readEvo(dir.at(c.source));
    window.setBoxChecked(audioBox(0), false);
    window.setBoxChecked(audioBox(3), false);
    window.setBoxChecked(subpictureBox(1), false);
    const std::size_t before = window.lines.size();
    runDemux(ctx);
    std::vector<std::string> lines(window.lines.begin() + static_cast<std::ptrdiff_t>(before), window.lines.end());
    if (c.note) {
      ASSERT_FALSE(lines.empty()) << c.source;
      EXPECT_EQ(lines.front(), c.note) << c.source;
      lines.erase(lines.begin());
    }
    ASSERT_GE(lines.size(), 4u) << c.source;
    EXPECT_EQ(lines.at(2), "Creating " + dir.at("FEATURE_1.MPEG-2.stream.0.mpv")) << c.source;
    EXPECT_EQ(lines.at(3), "Done.") << c.source;
    EXPECT_EQ(readBytes(dir.at("FEATURE_1.MPEG-2.stream.0.mpv")), kVideo) << c.source;
  }
}

// Frame counts are written at 23.976 frames per second, the slot 0 line
// first, and no empty line follows them. 86,400 pictures: 3,603.6 s.
TEST_F(DemuxRun, FrameCountLinesCloseTheLog) {
  Bytes picturesBody(14400 * 4, 0);
  for (std::size_t i = 0; i < picturesBody.size(); i += 4) picturesBody[i + 2] = 0x01;  // 00 00 01 00
  // A pack header and a filler byte put the 256 KiB block end between two
  // pictures: a start code cut by a block end is counted in neither run.
  Bytes source = joined({packHeader(), {0xFF}});
  for (int k = 0; k < 6; ++k) source = joined({source, pesPacket(0xE0, {}, picturesBody)});
  source =
      joined({source, pesPacket(0xE1, {}, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00})});
  writeBytes(dir.at("movie.EVO"), source);
  readEvo(dir.at("movie.EVO"));

  runDemux(ctx);

  ASSERT_GE(window.lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(window.lines.end() - 3, window.lines.end()),
            (std::vector<std::string>{"", "86400 frames (1:00:03 s) count in video stream 0.",
                                      "3 frames (0:00:00 s) count in video stream 1."}));
}

TEST_F(DemuxRun, CancelSkipsTheSecondPartAndTheFrameCounts) {
  // 2,048 packs of 2,048 bytes, each a pack header and a video packet, fill
  // the first 4 MiB exactly; the Cancel click lands at the 4 MiB progress
  // step, after which that block is still walked.
  Bytes body(2048 - 14 - 9, 0x5A);
  body[0] = body[1] = body[3] = 0x00;  // a picture start code 00 00 01 00 in front
  body[2] = 0x01;
  const Bytes packet = joined({packHeader(), pesPacket(0xE0, {}, body)});
  Bytes source;
  source.reserve(2100 * 2048);
  for (int k = 0; k < 2100; ++k) source.insert(source.end(), packet.begin(), packet.end());
  writeBytes(dir.at("FEATURE_1.EVO"), source);
  writeBytes(dir.at("FEATURE_2.EVO"), packet);
  readEvo(dir.at("FEATURE_1.EVO"));
  window.onProcessEvents = [&] { state.cancelRequested = true; };

  runDemux(ctx);

  // The file is kept as far as it was written, and the log says so.
  EXPECT_EQ(
      window.lines,
      (std::vector<std::string>{
          "Opening file FEATURE_1.EVO", "File size: 4 Mbytes.", "Creating " + dir.at("FEATURE_1_2.MPEG-2.stream.0.mpv"),
          "Cut short: " + dir.at("FEATURE_1_2.MPEG-2.stream.0.mpv") + " (3 Mbytes)", "Cancelled.", ""}));
  EXPECT_EQ(fs::file_size(dir.at("FEATURE_1_2.MPEG-2.stream.0.mpv")), 2048u * body.size());
  EXPECT_EQ(state.frameCounts, (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_TRUE(window.buttonEnabled(Button::Demux));
}

// ---- Failures: the error names the file and the reason; the source is never
// touched; what was created stays; everything opened is closed.

TEST_F(DemuxRun, MissingOutputFolderFailsBeforeTheScan) {
  writeBytes(dir.at("movie.EVO"), smallSource());
  readEvo(dir.at("movie.EVO"));
  window.setEditText(Edit::Workdir, dir.at("nowhere"));

  EXPECT_EQ(failingDemux(),
            "Cannot create file \"" + dir.at("nowhere/movie.MPEG-2.stream.0.mpv") + "\". No such file or directory");
  EXPECT_EQ(window.lines, (std::vector<std::string>{"Opening file movie.EVO", "File size: 0 Mbytes."}));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"movie.EVO"});
  EXPECT_EQ(readBytes(dir.at("movie.EVO")), smallSource());
  EXPECT_FALSE(state.source.isOpen());
  EXPECT_FALSE(window.buttonEnabled(Button::Demux));
}

TEST_F(DemuxRun, UnreadableSourceCreatesNothing) {
  writeBytes(dir.at("movie.EVO"), smallSource());
  readEvo(dir.at("movie.EVO"));
  struct Case {
    std::string source, error;
  };
  fs::create_directory(dir.path / "folder.EVO");
  const Case cases[] = {
      {dir.at("gone.EVO"), "Cannot open file \"" + dir.at("gone.EVO") + "\". No such file or directory"},
      {dir.at("folder.EVO"), "Cannot open file \"" + dir.at("folder.EVO") + "\". Is a directory"},
  };
  for (const auto& c : cases) {
    window.setEditText(Edit::EvoFile, c.source);
    EXPECT_EQ(failingDemux(), c.error);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"folder.EVO", "movie.EVO"}));
  }
}

TEST_F(DemuxRun, AnOutputThatIsTheSourceIsRefusedBeforeAnythingIsCreated) {
  writeBytes(dir.at("FEATURE_1.EVO"), smallSource());
  writeBytes(dir.at("FEATURE_2.EVO"), smallSource());
  struct Case {
    const char* linkedTo;
    std::string error;
  };
  // The last output (sub-picture 01) is a second name of a part being read.
  const std::string last = dir.at("FEATURE_1_2.Subpicture.01.sup");
  const Case cases[] = {
      {"FEATURE_1.EVO", "Cannot create file \"" + last + "\". It is the source being read."},
      {"FEATURE_2.EVO", "Cannot create file \"" + last + "\". It is the source being read."},
  };
  for (const auto& c : cases) {
    readEvo(dir.at("FEATURE_1.EVO"));
    window.setBoxChecked(subpictureBox(1), true);
    window.setBoxCaption(subpictureBox(1), "Subpicture.01");
    fs::create_hard_link(dir.at(c.linkedTo), last);
    EXPECT_EQ(failingDemux(), c.error);
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"FEATURE_1.EVO", "FEATURE_1_2.Subpicture.01.sup", "FEATURE_2.EVO"}));
    EXPECT_EQ(readBytes(dir.at("FEATURE_1.EVO")), smallSource());
    EXPECT_EQ(readBytes(dir.at("FEATURE_2.EVO")), smallSource());
    EXPECT_FALSE(state.source.isOpen());
    fs::remove(last);
  }
}

TEST_F(DemuxRun, TwoOutputsOfOneNameAreRefused) {
  writeBytes(dir.at("movie.EVO"), smallSource());
  readEvo(dir.at("movie.EVO"));
  window.setBoxCaption(audioBox(0), "DD English");
  window.setBoxCaption(audioBox(3), "DD English");
  EXPECT_EQ(failingDemux(),
            "Cannot create file \"" + dir.at("movie.DD English.mpa") + "\". Two streams would be written to it.");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"movie.EVO"});
}

#ifndef _WIN32
// A full disk, where no file may grow past 10 bytes: the video output's
// failed write is reported, and the other outputs keep what was written
// into them.
TEST_F(DemuxRun, FailedWriteIsReportedAndTheOtherOutputsKeepTheirData) {
  writeBytes(dir.at("movie.EVO"), smallSource());
  readEvo(dir.at("movie.EVO"));

  std::string error;
  {
    const FileSizeLimit full(10);  // kVideo is 14 bytes, the others fewer
    error = failingDemux();
  }
  EXPECT_EQ(error, "Stream write error: \"" + dir.at("movie.MPEG-2.stream.0.mpv") + "\". File too large");
  EXPECT_EQ(window.lines.back(), "Creating " + dir.at("movie.Subpicture.01.sup"));
  EXPECT_EQ(readBytes(dir.at("movie.DD.stream.00.mpa")), kAudio0);
  EXPECT_EQ(readBytes(dir.at("movie.DD.stream.03.mpa")), kAudio3);
  EXPECT_EQ(readBytes(dir.at("movie.Subpicture.01.sup")), kSub1);
  EXPECT_EQ(readBytes(dir.at("movie.EVO")), smallSource());
  EXPECT_FALSE(state.source.isOpen());
  for (const auto& output : state.outputs) EXPECT_EQ(output, nullptr);
  EXPECT_FALSE(window.buttonEnabled(Button::Demux));
}
#endif

}  // namespace
}  // namespace kx
