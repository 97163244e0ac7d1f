// `kestrix-cli xpl --chapters`: the title's chapters at the playlist's clock.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/cli_runner.h"
#include "fixtures/playlist_builder.h"
#include "fixtures/scratch_dir.h"

namespace kx::test {
namespace {

using fixtures::ScratchDir;

// Builds a playlist of one two-hour title with a single clip and two chapters. Only the timeBase
// varies, so any difference between the chapter times of two cases comes from the clock alone.
std::string playlistAt(const std::string& timeBase) {
  return fixtures::playlistText({.timeBase = timeBase,
                                 .titles = {{.number = 0,
                                             .id = "T1",
                                             .displayName = "Feature",
                                             .duration = "02:00:00:00",
                                             .clips = {{.map = "FEATURE_1", .begin = "", .end = "", .video = false}},
                                             .chapters = {{"00:00:01:00", "One"}, {"01:00:00:00", "Two"}}}}});
}

TEST(XplCli, ChaptersAtThePlaylistsClock) {
  struct Case {
    std::string timeBase, file, text;
  };
  // The last field of a playlist time counts frames. At 60fps the clock really runs at 60000/1001
  // a second: 01:00:00:00 is 3600 x 60 = 216000 frames, which last 3603.6 s, hence 01:00:03.600,
  // and one second becomes 1.001 s. At 50fps the times stay as they are.
  const Case cases[] = {
      {"60fps", "chapters.txt",
       "CHAPTER01=00:00:01.001\nCHAPTER01NAME=One\nCHAPTER02=01:00:03.600\nCHAPTER02NAME=Two\n"},
      {"50fps", "chapters.txt",
       "CHAPTER01=00:00:01.000\nCHAPTER01NAME=One\nCHAPTER02=01:00:00.000\nCHAPTER02NAME=Two\n"},
      {"60fps", "chapters.xml", "<ChapterTimeStart>01:00:03.600000000</ChapterTimeStart>"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop because two cases write the same chapters.txt; each must be judged
    // by the file its own run made.
    ScratchDir dir;
    const std::string playlist = playlistAt(c.timeBase);
    dir.write("VPLST000.XPL", fixtures::Bytes(playlist.begin(), playlist.end()));
    // FEATURE_1.EVO is never created here, so the command has to succeed from the source's name
    // and the playlist alone.
    const CliResult r =
        runCli({"xpl", "VPLST000.XPL", "--source", "FEATURE_1.EVO", "--tree", "--chapters", c.file}, dir.path.string());
    ASSERT_EQ(r.status, 0) << c.timeBase << r.err;
    EXPECT_NE(r.out.find("2 chapters written to " + c.file + "\n"), std::string::npos) << r.out;
    EXPECT_NE(fixtures::readText(dir.at(c.file)).find(c.text), std::string::npos) << c.timeBase << " " << c.file;
    // The tree keeps the times as the playlist writes them.
    EXPECT_NE(r.out.find("01:00:00:00: Two"), std::string::npos) << r.out;
  }
}

// A clock that is not known is not guessed: no file, and the reason.
TEST(XplCli, AnUnknownTimeBaseWritesNoChapters) {
  ScratchDir dir;
  const std::string playlist = playlistAt("24fps");
  dir.write("VPLST000.XPL", fixtures::Bytes(playlist.begin(), playlist.end()));
  const CliResult r =
      runCli({"xpl", "VPLST000.XPL", "--source", "FEATURE_1.EVO", "--chapters", "chapters.xml"}, dir.path.string());
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("Chapters passed over: the timeBase \"24fps\" is neither 60fps nor 50fps\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("counts its times at a timeBase that is neither 60fps nor 50fps, so it gives no chapters."),
            std::string::npos)
      << r.err;
  // The exact listing also rules out an empty or half-written chapters.xml, which the messages
  // alone would not show.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"VPLST000.XPL"});
}

}  // namespace
}  // namespace kx::test
