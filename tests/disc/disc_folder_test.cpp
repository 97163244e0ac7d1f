/*
 * Checks how a path given by the user becomes a disc, a playlist and the titles to play. Each
 * fixture test starts from small disc trees in a scratch folder and goes through locateDisc, which
 * settles the paths, or openDisc, which also reads a playlist and ties its clips to EVO files.
 * pickTitle and pickTitles then choose from the opened Disc; pickTitle returns a reference into
 * it, so the Disc must outlive the title picked. Lines about playlists passed over go to a log
 * sink, where the tests compare them.
 */
#include "disc/disc_folder.h"
#include "disc/title_pick.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/paths.h"
#include "fixtures/playlist_builder.h"
#include "fixtures/scratch_dir.h"

namespace kx {
namespace {

using fixtures::Bytes;
using fixtures::playlistText;
using fixtures::ScratchDir;
using fixtures::XplPlaylist;

// Keeps the logged lines in order. Each is copied into a string because the string_view handed to
// log need not outlive the call.
struct Lines : LogSink {
  void log(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A playlist of the title set's elements as written, for those the
// builder does not make (the first play title).
Bytes playlist(const std::string& titles) {
  // The time base is fixed at 60fps, so a time in these titles is HH:MM:SS:FF with FF below 60.
  return text("<?xml version=\"1.0\"?>\n<Playlist>\n <TitleSet timeBase=\"60fps\">\n" + titles +
              " </TitleSet>\n</Playlist>\n");
}

// A title of three clips: one EVO as the playlist spells it, one whose name
// on disk is in lower case, one that is not there.
const XplPlaylist kTitles = {
    .titles = {
        {.number = 1, .id = "Trailer", .duration = "00:00:30:00", .clips = {{.map = "TRAILER", .end = "00:00:30:00"}}},
        {.number = 2,
         .id = "MainMovie",
         .displayName = "Main Movie",
         .duration = "01:00:00:00",
         .clips = {{.map = "PART_ONE", .end = "00:20:00:00"},
                   {.map = "PART_TWO", .begin = "00:20:00:00", .end = "00:40:00:00"},
                   {.map = "PART_GONE", .begin = "00:40:00:00", .end = "01:00:00:00"}}}}};

// Google Test builds a new fixture for each TEST_F, so a test may add or overwrite files and read
// the log without meeting what another test left. The EVO files are empty because these tests look
// at names and presence, not at content.
struct DiscFolder : ::testing::Test {
  void SetUp() override {
    dir.write("DISC/HVDVD_TS/TRAILER.EVO", {});
    dir.write("DISC/HVDVD_TS/PART_ONE.EVO", {});
    // Lower case here against PART_TWO in the playlist, and no file at all for PART_GONE: one must
    // be matched, the other reported missing.
    dir.write("DISC/HVDVD_TS/part_two.evo", {});
    dir.write("DISC/ADV_OBJ/VPLST000.XPL", text(playlistText(kTitles)));
    // The highest-numbered playlist holds no title. locateDisc still names it, while openDisc
    // without a number has to go on to VPLST000.XPL.
    dir.write("DISC/ADV_OBJ/VPLST001.XPL", text(playlistText({})));
    // A playlist and its EVO side by side, with neither ADV_OBJ nor HVDVD_TS around them.
    dir.write("BARE/VPLST000.XPL", text(playlistText(kTitles)));
    dir.write("BARE/TRAILER.EVO", {});
    // A video folder without ADV_OBJ, for the error of a disc that has no playlist.
    dir.write("NOPLAYLIST/HVDVD_TS/HV000I01.IFO", {});
  }
  std::string at(std::string_view name) const { return dir.at(name); }
  ScratchDir dir;
  Lines log;
};

// A disc folder gives the playlist a player boots, the highest-numbered;
// a playlist file itself.
TEST_F(DiscFolder, FindsThePlaylistFromEachWayOfNamingTheDisc) {
  // Both root and evoFolder are expected to end in a separator, so a file name can be appended
  // directly, whether or not the path given ended in one.
  const std::string root = at("DISC") + kPathSeparator;
  for (const auto& [path, playlist] :
       {std::pair{at("DISC"), "VPLST001.XPL"}, std::pair{root, "VPLST001.XPL"},
        std::pair{at("DISC/HVDVD_TS"), "VPLST001.XPL"}, std::pair{at("DISC/ADV_OBJ") + kPathSeparator, "VPLST001.XPL"},
        std::pair{at("DISC/ADV_OBJ/VPLST000.XPL"), "VPLST000.XPL"}}) {
    const DiscLocation disc = locateDisc(path, std::nullopt);
    EXPECT_EQ(disc.root, root) << path;
    EXPECT_EQ(disc.playlist, at("DISC/ADV_OBJ/") + playlist) << path;
    EXPECT_EQ(disc.evoFolder, at("DISC/HVDVD_TS") + kPathSeparator) << path;
    // The list names both playlists in ascending order even when the path already settles on one
    // of them.
    EXPECT_EQ(disc.playlists, (std::vector<std::string>{"VPLST000.XPL", "VPLST001.XPL"})) << path;
  }
  // The argument is the number in the file name, not a position in the list: 0 means VPLST000.XPL,
  // and asking for 7 below gives an error about VPLST007.XPL.
  EXPECT_EQ(locateDisc(at("DISC"), 0).playlist, at("DISC/ADV_OBJ/VPLST000.XPL"));
  // A playlist outside ADV_OBJ looks for its EVO files beside itself.
  EXPECT_EQ(locateDisc(at("BARE/VPLST000.XPL"), std::nullopt).evoFolder, at("BARE") + kPathSeparator);
}

TEST_F(DiscFolder, ClipsFindTheirEvoByTheMapsStemIgnoringCase) {
  const Disc disc = openDisc(at("DISC"), std::nullopt, log);
  // ASSERT rather than EXPECT, since the checks after it rely on the titles being there.
  ASSERT_EQ(disc.playlist.titles.size(), 2u);
  const DiscTitle& main = pickTitle(disc, "main");
  ASSERT_EQ(main.clips.size(), 3u);
  EXPECT_EQ(main.clips[0].evoPath, at("DISC/HVDVD_TS/PART_ONE.EVO"));
  EXPECT_EQ(main.clips[1].evoPath, at("DISC/HVDVD_TS/part_two.evo"));
  // An empty path marks an EVO that was not found; the clip itself stays in the title, and
  // anyEvoMissing reports it.
  EXPECT_EQ(main.clips[2].evoPath, "");
  EXPECT_TRUE(main.anyEvoMissing());
  EXPECT_FALSE(pickTitle(disc, "1").anyEvoMissing());
  // Comparing addresses proves that the number, the id and "main" lead to the same object inside
  // disc, not to equal copies.
  EXPECT_EQ(&pickTitle(disc, "2"), &main);
  EXPECT_EQ(&pickTitle(disc, "MainMovie"), &main);
  EXPECT_EQ(main.name(), "Main Movie");
  EXPECT_EQ(pickTitle(disc, "Trailer").name(), "Trailer");
  EXPECT_EQ(disc.location.playlist, at("DISC/ADV_OBJ/VPLST000.XPL"));
  // VPLST001.XPL was tried first because of its higher number, and the log must say why it was
  // left.
  EXPECT_EQ(log.lines, std::vector<std::string>{"VPLST001.XPL passed over: none of its titles plays a clip"});
}

// A list names titles in its own order, each once, by any name pickTitle
// takes; "all" takes the titles with video that last at least the minimum.
TEST_F(DiscFolder, ATitleListKeepsItsOrderAndAllTakesTheLongTitles) {
  const Disc disc = openDisc(at("DISC"), std::nullopt, log);
  constexpr MediaTime kSecond = MediaTime::fromSeconds(1);
  // For "main,Trailer,2" the names resolve to titles 2, 1 and 2 again, and the repeat is dropped,
  // which leaves 2, 1. A case with an error text expects a throw, one with an empty text expects
  // the numbers.
  const struct {
    const char* list;
    MediaTime minLength;
    std::vector<int> titles;
    std::string error;
  } cases[] = {
      {"2,1", {}, {2, 1}, ""},
      {"main,Trailer,2", {}, {2, 1}, ""},
      {"1", {}, {1}, ""},
      {"all", kDefaultMinLength, {2}, ""},
      {"all", kSecond * 30, {1, 2}, ""},
      {"all", {}, {1, 2}, ""},
      {"1,,2", {}, {}, "The title list \"1,,2\" has an empty name in it"},
      {"1,9", {}, {}, "has no title \"9\" (titles 1 to 2, or an id, or main)"},
      {"all", kSecond * 7200, {}, "has no title with video that lasts at least 7200 seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    try {
      std::vector<int> numbers;
      for (const DiscTitle* title : pickTitles(disc, c.list, c.minLength)) numbers.push_back(title->number);
      EXPECT_EQ(numbers, c.titles);
      // Reached only when nothing was thrown, so a case that expects an error fails here.
      EXPECT_EQ(c.error, "");
    } catch (const Error& e) {
      EXPECT_NE(c.error, "");
      // Only a part is searched for, because some messages begin with the playlist's path.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

// Without --playlist, the highest-numbered playlist with a title that plays
// a clip; one that can not be read is passed over with its error. A title
// that is not there names those that are.
TEST_F(DiscFolder, TheHighestPlaylistWithAClipIsRead) {
  // The open TitleSet makes this file unreadable, and its number puts it ahead of the others.
  dir.write("DISC/ADV_OBJ/VPLST002.XPL", text("<Playlist><TitleSet timeBase=\"60fps\">"));
  // Replaces the empty playlist from SetUp, so the search can stop at 001. Its only numbered title
  // is 2, which leaves "1" without a match although the playlist has a title.
  dir.write("DISC/ADV_OBJ/VPLST001.XPL", playlist(R"(
  <FirstPlayTitle titleDuration="00:00:05:00">
   <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/TRAILER.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:05:00"><Video/></PrimaryAudioVideoClip>
  </FirstPlayTitle>
  <Title titleNumber="2" titleDuration="00:00:30:00">
   <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/TRAILER.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:30:00"><Video/></PrimaryAudioVideoClip>
  </Title>
)"));
  const Disc disc = openDisc(at("DISC"), std::nullopt, log);
  EXPECT_EQ(disc.location.playlist, at("DISC/ADV_OBJ/VPLST001.XPL"));
  // Compared before the next openDisc, which is given the same log.
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"VPLST002.XPL passed over: \"" + at("DISC/ADV_OBJ/VPLST002.XPL") +
                                     "\" is not well-formed XML: line 1: the file ends before <TitleSet> is closed"});
  EXPECT_EQ(openDisc(at("DISC"), 0, log).location.playlist, at("DISC/ADV_OBJ/VPLST000.XPL"));
  try {
    pickTitle(disc, "1");
    ADD_FAILURE() << "title 1 found";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "The playlist \"" + at("DISC/ADV_OBJ/VPLST001.XPL") +
                                         "\" has no title \"1\" (title 2, or an id, or main, or first)");
  }
  // The first play title is no numbered title, and "first" picks it.
  ASSERT_EQ(disc.playlist.titles.size(), 1u);
  EXPECT_EQ(pickTitle(disc, "first").name(), "First Play");
  EXPECT_EQ(pickTitle(disc, "first").clips.size(), 1u);
}

TEST_F(DiscFolder, ErrorsNameThePathAndWhatIsWrong) {
  const std::string xpl = at("DISC/ADV_OBJ/VPLST000.XPL");
  const struct {
    // The call is stored and run later inside the try block; made while the table is built, its
    // exception would end the test.
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[&] { locateDisc(at("NOWHERE"), std::nullopt); }, "\"" + at("NOWHERE") + "\" does not exist"},
      {[&] { locateDisc(at("DISC/HVDVD_TS/TRAILER.EVO"), std::nullopt); },
       "\"" + at("DISC/HVDVD_TS/TRAILER.EVO") + "\" is neither a disc folder nor a playlist (.XPL)"},
      {[&] { locateDisc(at("NOPLAYLIST"), std::nullopt); },
       "No playlist in \"" + at("NOPLAYLIST") + kPathSeparator +
           "\": it has no ADV_OBJ folder (Kestrix reads the titles of Advanced Content discs)"},
      {[&] { locateDisc(at("DISC"), 7); },
       "No playlist \"" + at("DISC/ADV_OBJ/VPLST007.XPL") + "\": the folder holds VPLST000.XPL, VPLST001.XPL"},
      {[&] { locateDisc(xpl, 1); },
       "--playlist picks a playlist of a disc folder, and \"" + xpl + "\" is a playlist already"},
      {[&] { openDisc(at("DISC"), 1, log); },
       "The playlist \"" + at("DISC/ADV_OBJ/VPLST001.XPL") + "\" holds no title"},
      {[&] { pickTitle(openDisc(at("DISC"), 0, log), "3"); },
       "The playlist \"" + xpl + "\" has no title \"3\" (titles 1 to 2, or an id, or main)"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error, expected: " << c.error;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

}  // namespace
}  // namespace kx
