/*
 * Runs the CLI's title listing on a small made-up disc and holds its plain output, its JSON and
 * its error messages against fixed text. The fixture writes one valid playlist, one broken
 * playlist and empty EVO files before each test. The CLI runs inside the scratch folder with
 * relative paths, so the expected text never holds the folder's changing name. Playlist times come
 * out 1.001 times as long as written, since a timeBase of 60fps is counted at 60000/1001 frames a
 * second; the expected numbers depend on that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/cli_runner.h"
#include "fixtures/playlist_builder.h"
#include "fixtures/scratch_dir.h"

namespace kx {
namespace {

using fixtures::Bytes;
using fixtures::ScratchDir;
using test::runCli;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A feature of three clips with free names (the second swaps the streams of
// audio tracks 1 and 2, the third is not on disk), a scene cut from the
// middle of an EVO, a menu title without clips, and the first play title.
const std::string kPlaylist = R"(<?xml version="1.0" encoding="UTF-8"?>
<Playlist xmlns="http://www.dvdforum.org/2005/HDDVDVideo/Playlist">
 <TitleSet timeBase="60fps">
  <FirstPlayTitle titleDuration="00:00:12:00">
   <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/EXTRAS.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:12:00">
    <Video track="1"/><Audio track="1" streamNumber="1" description="Fanfare"/>
   </PrimaryAudioVideoClip>
  </FirstPlayTitle>
  <Title titleNumber="1" id="Scene" displayName="The Pier" titleDuration="00:01:30:00">
   <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/EXTRAS.MAP" titleTimeBegin="00:00:00:00"
       titleTimeEnd="00:01:30:00" clipTimeBegin="00:06:20:00">
    <Video track="1"/><Audio track="1" streamNumber="1" description="Stereo"/>
   </PrimaryAudioVideoClip>
  </Title>
  <Title titleNumber="2" id="MainMovie" displayName="Main Movie" titleDuration="01:30:00:00">
   <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/REEL_A.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:30:00:00">
    <Video track="1"/>
    <Audio track="1" streamNumber="1" description="English 5.1"/>
    <Audio track="2" streamNumber="2" description="Commentary"/>
    <Subtitle track="1" streamNumber="1"/>
   </PrimaryAudioVideoClip>
   <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/middle-bit.MAP" titleTimeBegin="00:30:00:00"
       titleTimeEnd="01:00:00:00" seamless="true">
    <Video track="1"/>
    <Audio track="1" streamNumber="2" description="English 5.1"/>
    <Audio track="2" streamNumber="1" description="Commentary"/>
    <Subtitle track="1" streamNumber="1"/>
   </PrimaryAudioVideoClip>
   <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/LAST.MAP" titleTimeBegin="01:00:00:00" titleTimeEnd="01:30:00:00">
    <Video track="1"/>
    <Audio track="1" streamNumber="1" description="English 5.1"/>
    <Audio track="2" streamNumber="2" description="Commentary"/>
    <Subtitle track="1" streamNumber="1"/>
   </PrimaryAudioVideoClip>
   <ChapterList>
    <Chapter titleTimeBegin="00:00:00:00" displayName="One"/>
    <Chapter titleTimeBegin="00:45:00:00" displayName="Two"/>
   </ChapterList>
   <TrackNavigationList>
    <AudioTrack track="1" langcode="en:01"/>
    <AudioTrack track="2" langcode="en:03" description="Director"/>
    <SubtitleTrack track="1" langcode="de:09" forced="true"/>
   </TrackNavigationList>
  </Title>
  <Title titleNumber="3" id="Menu" displayName=" " titleDuration="00:00:05:50"/>
 </TitleSet>
</Playlist>
)";

class TitlesCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The EVOs are empty because the listing needs just their names: a clip's times and tracks
    // come from the playlist. LAST.EVO isn't written and must be reported as missing.
    dir_.write("DISC/HVDVD_TS/EXTRAS.EVO", {});
    dir_.write("DISC/HVDVD_TS/REEL_A.EVO", {});
    // Upper case on disk against "middle-bit.MAP" in the playlist: the clip must be found all the
    // same and be listed under its name on disk.
    dir_.write("DISC/HVDVD_TS/MIDDLE-BIT.EVO", {});
    dir_.write("DISC/ADV_OBJ/VPLST000.XPL", text(kPlaylist));
    // The higher number makes this the playlist to be tried first. It holds no XML, so without
    // --playlist the CLI has to fall back to VPLST000.XPL.
    dir_.write("DISC/ADV_OBJ/VPLST001.XPL", text("PK\x03\x04 not a playlist"));
  }
  std::string folder() const { return dir_.path.string(); }
  ScratchDir dir_{"kestrix_titles_"};
};

TEST_F(TitlesCli, ListsEachTitleWithItsClipsTracksAndTheMainTitle) {
  // Times to check by hand: the scene starts at 6:20, 380 s * 1.001 = 380.380 s, and ends 90 s
  // later at 470 * 1.001 = 470.470 s, or 0:07:50.470. The feature's 5400 s become 5405.4, shown as
  // 1:30:05. The menu's 5 s and 50 frames are about 5.84 s, shown as 0:00:06. Its displayName is
  // blank, so the id "Menu" serves as its name.
  const auto r = runCli({"titles", "DISC"}, folder());
  EXPECT_EQ(r.status, 0) << r.err;
  // Neither the playlist passed over nor the missing clip is an error: both are told on standard
  // output and the status stays 0.
  EXPECT_EQ(r.err, "");
  // The playlist a player boots is passed over: it is none.
  EXPECT_EQ(r.out,
            R"(VPLST001.XPL passed over: "DISC/ADV_OBJ/VPLST001.XPL" is not an HD DVD playlist: it holds no XML element
Disc       DISC/
Playlist   DISC/ADV_OBJ/VPLST000.XPL (timeBase 60fps; also VPLST001.XPL)
Titles     3, main title 2
All        titles 2: what --title all takes (with video, at least 120 s long)

First play title (--title first)
  Duration   0:00:12
  Clips      EXTRAS.EVO [0:00:00.000-0:00:12.012]
  Chapters   0
  Audio      1 -   Fanfare
  Subtitles  none

Title 1: The Pier (id Scene)
  Duration   0:01:30
  Clips      EXTRAS.EVO [0:06:20.380-0:07:50.470]
  Chapters   0
  Audio      1 -   Stereo
  Subtitles  none

Title 2: Main Movie (id MainMovie), main title
  Duration   1:30:05
  Clips      REEL_A.EVO + MIDDLE-BIT.EVO + LAST.EVO (missing)
  Chapters   2
  Audio      1 en  English 5.1
             2 en  Commentary (commentary)
  Subtitles  1 de (forced)

Title 3: Menu
  Duration   0:00:06
  Clips      none
  Chapters   0
  Audio      none
  Subtitles  none
)");
  // A shorter minimum takes the scene too; the menu plays no video.
  const auto shorter = runCli({"titles", "DISC", "--min-length", "0"}, folder());
  // The scene lasts 90.09 s, under the usual 120, and comes in once the minimum is 0. Title 3 has
  // no clip and so no video, which keeps it out at any minimum.
  EXPECT_NE(shorter.out.find("\nAll        titles 1, 2: what --title all takes (with video, at least 0 s long)\n"),
            std::string::npos)
      << shorter.out;
}

TEST_F(TitlesCli, JsonCarriesEveryClipWithItsStreamsAndTimes) {
  // Names the playlist file itself instead of the disc folder; the disc is then worked out from
  // the path.
  const auto r = runCli({"titles", "DISC/ADV_OBJ/VPLST000.XPL", "--json"}, folder());
  EXPECT_EQ(r.status, 0) << r.err;
  // The JSON must begin with the first byte of the output, so that no note ahead of it can break a
  // program that parses it.
  ASSERT_TRUE(r.out.starts_with(R"({"disc":"DISC/","playlist":"DISC/ADV_OBJ/VPLST000.XPL",)")) << r.out;
  // Times are whole nanoseconds with the factor 1.001 applied: the chapter at 45 min is 2700 s *
  // 1.001 = 2702.7 s. The minimum length is given in real seconds and stays at exactly 120. The
  // long part is one stretch of text from three literals: it ties the swapped streams (track 1
  // plays stream 2) to the second clip. A missing clip has null for its EVO and keeps its place in
  // the list.
  for (const std::string part : {
           R"("firstPlayTitle":{"number":0,)",
           R"("mainTitle":2,"minLengthNs":120000000000,)",
           R"("name":"Main Movie","durationNs":5405400000000,"main":true,"takenByAll":true,)",
           R"({"src":"file:///dvddisc/HVDVD_TS/middle-bit.MAP","evo":"DISC/HVDVD_TS/MIDDLE-BIT.EVO","missing":false,)"
           R"("titleTimeBeginNs":1801800000000,"titleTimeEndNs":3603600000000,"clipTimeBeginNs":0,"seamless":true,)"
           R"("video":true,"audio":[{"track":1,"streamNumber":2,"description":"English 5.1","langcode":""},)",
           R"("evo":null,"missing":true,)",
           R"("clipTimeBeginNs":380380000000,)",
           R"("chapters":[{"timeNs":0,"name":"One"},{"timeNs":2702700000000,"name":"Two"}])",
       })
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  // Together with the check of the start, this shows that nothing follows the object but a line
  // end.
  EXPECT_TRUE(r.out.ends_with("}\n"));
}

TEST_F(TitlesCli, ErrorsNameTheFileAndWhatIsWrong) {
  // The file is there just to make the folder exist, so that the error is about the missing
  // ADV_OBJ and not about a missing folder.
  dir_.write("EMPTY/readme.txt", text("nothing"));
  // Status 2 stands for a wrong command line and comes with the hint to --help; status 1 means
  // that the disc or its playlist can't serve the request. A broken playlist asked for by number
  // is an error, though the listing passes over it when no number is given. The last case asks for
  // 99999 s, far above the longest title's 5405.4 s, so mkv finds nothing to take.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"titles", "EMPTY"},
       1,
       "kestrix-cli: No playlist in \"EMPTY/\": it has no ADV_OBJ folder (Kestrix reads the titles of Advanced "
       "Content discs)\n"},
      {{"titles", "DISC", "--playlist", "1"},
       1,
       "kestrix-cli: \"DISC/ADV_OBJ/VPLST001.XPL\" is not an HD DVD playlist: it holds no XML element\n"},
      {{"titles", "DISC", "--playlist", "2"},
       1,
       "kestrix-cli: No playlist \"DISC/ADV_OBJ/VPLST002.XPL\": the folder holds VPLST000.XPL, VPLST001.XPL\n"},
      {{"titles", "DISC", "--playlist", "one"},
       2,
       "kestrix-cli: --playlist takes the number of VPLSTnnn.XPL, 0 to 999, not 'one'\nTry 'kestrix-cli --help'.\n"},
      {{"titles"}, 2, "kestrix-cli: DISC is missing\nTry 'kestrix-cli --help'.\n"},
      {{"mkv", "DISC", "--playlist", "0", "--title", "all", "--min-length", "99999"},
       1,
       "kestrix-cli: The playlist \"DISC/ADV_OBJ/VPLST000.XPL\" has no title with video that lasts at least 99999 "
       "seconds (--min-length)\n"},
  };
  for (const auto& c : cases) {
    const auto r = runCli(c.args, folder());
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(r.err, c.err);
    // A failed run must leave standard output empty, so that a caller reading it never takes half
    // a listing for a result.
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace kx
