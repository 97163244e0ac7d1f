/*
 * Checks how playlist XML turns into titles, clips, tracks and chapters, and how the results are
 * ranked and listed. Most of the work runs as a table: playlist() wraps title elements in a full
 * document, read() passes the bytes to readTitles with a log sink, and describe() flattens the
 * result into lines that are compared with the expected ones. A fault inside one title shows up as
 * a refusal on that title or as a log line, while a document that is no usable playlist makes
 * readTitles throw. The last tests cover mainTitleIndex and clipsText, the latter on titles built
 * by hand without any XML.
 */
#include "disc/title_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "disc/title_listing.h"
#include "fixtures/playlist_builder.h"

namespace kx {
namespace {

using fixtures::playlistText;
using fixtures::XplPlaylist;

// Collects what the reader reports without giving up on the playlist. Each text is copied, as the
// view is only good for the length of the call.
struct Lines : LogSink {
  void log(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// Whole milliseconds, rounded to the nearest: a titleDuration of 01:25:10:30 at 60fps is 306630
// counts of 1001/60000 s, which is 5115610.5 ms and is shown as 5115611.
std::string ms(MediaTime time) { return std::to_string(time.ms()); }

// Writes each stream as kind, track, "=" and stream number, with the description in quotes if
// there is one. Audio track 1 fed by stream 3 becomes " a1=3'English 5.1'", so a swap of streams
// between clips is plain to see.
std::string streams(char kind, const std::vector<ClipStream>& list) {
  std::string text;
  for (const ClipStream& s : list)
    text += std::string(" ") + kind + std::to_string(s.track) + "=" + std::to_string(s.streamNumber) +
            (s.description.empty() ? "" : "'" + s.description + "'");
  return text;
}

// One line per title, one per clip, then the tracks and chapters: every
// field the reader fills, in a form a reader of the test checks at a glance.
std::vector<std::string> describe(const PlaylistTitles& playlist) {
  std::vector<std::string> out;
  std::vector<const DiscTitle*> titles;
  // The first play title is held apart from the numbered ones, so it is put in front here and
  // shows as title 0. The pointers lead into playlist, which must stay alive until the loop is
  // done.
  if (playlist.firstPlayTitle) titles.push_back(&*playlist.firstPlayTitle);
  for (const DiscTitle& t : playlist.titles) titles.push_back(&t);
  for (const DiscTitle* each : titles) {
    const DiscTitle& t = *each;
    // The refusal is added only when there is one, so a title expected without the word "refused"
    // also proves that the reader accepted it.
    out.push_back("title " + std::to_string(t.number) + " id=" + t.id + " name=" + t.displayName + " " +
                  ms(t.duration) + "ms" + (t.refusal.empty() ? "" : " refused: " + t.refusal));
    for (const TitleClip& c : t.clips)
      out.push_back("  clip " + c.stem + " " + ms(c.titleBegin) + "-" + ms(c.titleEnd) + " from " + ms(c.clipBegin) +
                    (c.seamless ? " seamless" : "") + (c.hasVideo ? " video" : "") + streams('a', c.audio) +
                    streams('s', c.subtitles));
    // Tracks come from the title's navigation list, not from its clips. A title without such a
    // list gets no tracks line at all, even if its clips carry audio.
    std::string tracks;
    for (const NavigationTrack& n : t.audioTracks) tracks += " a" + std::to_string(n.track) + "=" + n.langcode;
    for (const NavigationTrack& n : t.subtitleTracks)
      tracks += " s" + std::to_string(n.track) + "=" + n.langcode + (n.forced ? " forced" : "");
    if (!tracks.empty()) out.push_back("  tracks" + tracks);
    for (const ChapterMark& ch : t.chapters) out.push_back("  chapter " + ms(ch.time) + " " + ch.name);
  }
  return out;
}

// The elements go into the title set as they stand. timeBase sets how every HH:MM:SS:FF in them is
// counted: at 60fps a count lasts 1001/60000 s, so 00:00:20:00 is 20020 ms, while at 50fps
// 00:00:10:00 is exactly 10000 ms.
std::string playlist(const std::string& titles, const std::string& timeBase = "60fps") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Playlist xmlns=\"http://www.dvdforum.org/2005/HDDVDVideo/Playlist\" majorVersion=\"1\" minorVersion=\"0\">\n"
         "  <Configuration><StreamingBuffer size=\"0\"/></Configuration>\n"
         "  <TitleSet timeBase=\"" +
         timeBase + "\" tickBase=\"24fps\" defaultLanguage=\"en\">\n" + titles + "  </TitleSet>\n</Playlist>\n";
}

PlaylistTitles read(const std::string& text, Lines& log) {
  // The length is passed along with the pointer, so the zero bytes of a UTF-16 text do not end it
  // early. The name is used only in messages here, which is why the expected errors quote
  // VPLST000.XPL.
  return readTitles({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, "VPLST000.XPL", log);
}

// One playlist with the lines describe() must give and the lines the reader must log. With log
// left out, the case demands that nothing is logged.
struct Case {
  const char* what;
  std::string xpl;
  std::vector<std::string> titles;
  std::vector<std::string> log = {};
};

// Two kinds of trouble are told apart here. An angle block or a clip time that can not be read
// refuses its title, yet the clip is still listed, with 0-0 for the time that failed. A chapter
// with the frame count 60, a clip of another kind or an unreadable titleDuration costs only that
// item and a log line; the duration then comes from the end of the last clip, 2002 ms in title 3.
// That title also shows clips sorted by title time, EARLY before LATE, although the file has them
// the other way round.
const std::vector<Case> kCases = {
    {"a feature in two seamless clips; clip 2 swaps the streams of audio tracks 1 and 2",
     playlist(R"(
    <Title titleNumber="1" id="Film" displayName="The Long Harbour" titleDuration="01:25:10:30" onEnd="Menu">
      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/HARBOUR_A.MAP" titleTimeBegin="00:00:00:00"
          titleTimeEnd="00:40:00:12" dataSource="Disc">
        <Video track="1" mediaAttr="1"/>
        <Audio track="1" streamNumber="1" mediaAttr="1" description="English 5.1"/>
        <Audio track="2" streamNumber="3" mediaAttr="2" description="Commentary"/>
        <Subtitle track="1" streamNumber="1" mediaAttr="1" description="English"/>
      </PrimaryAudioVideoClip>
      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/HARBOUR_B.MAP" titleTimeBegin="00:40:00:12"
          titleTimeEnd="01:25:10:30" seamless="true">
        <Video track="1" mediaAttr="1"/>
        <Audio track="1" streamNumber="3" description="English 5.1"/>
        <Audio track="2" streamNumber="1" description="Commentary"/>
        <Subtitle track="1" streamNumber="1" description="English"/>
      </PrimaryAudioVideoClip>
      <ChapterList>
        <Chapter titleTimeBegin="00:00:00:00" displayName="Arrival"/>
        <Chapter titleTimeBegin="00:41:07:55" displayName="The Storm &amp; After"/>
      </ChapterList>
      <TrackNavigationList>
        <VideoTrack track="1"/>
        <AudioTrack track="1" langcode="en:01"/>
        <AudioTrack track="2" langcode="en:03"/>
        <SubtitleTrack track="1" langcode="fr:09" forced="true"/>
      </TrackNavigationList>
    </Title>
)"),
     {"title 1 id=Film name=The Long Harbour 5115611ms",
      "  clip HARBOUR_A 0-2402600 from 0 video a1=1'English 5.1' a2=3'Commentary' s1=1'English'",
      "  clip HARBOUR_B 2402600-5115611 from 0 seamless video a1=3'English 5.1' a2=1'Commentary' s1=1'English'",
      "  tracks a1=en:01 a2=en:03 s1=fr:09 forced", "  chapter 0 Arrival", "  chapter 2470385 The Storm & After"}},
    {"a cut from the middle of an EVO; streamNumber defaults to 1",
     playlist(R"(
    <Title titleNumber="1" id="Outtake3" displayName="Outtake: the pier" titleDuration="00:01:30:00">
      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/EXTRAS.MAP" titleTimeBegin="00:00:00:00"
          titleTimeEnd="00:01:30:00" clipTimeBegin="00:06:20:00">
        <Video track="1"/>
        <Audio track="1"/>
      </PrimaryAudioVideoClip>
    </Title>
)"),
     {"title 1 id=Outtake3 name=Outtake: the pier 90090ms", "  clip EXTRAS 0-90090 from 380380 video a1=1"}},
    {"a title without clips, a FirstPlayTitle (title 0, apart from the numbered titles) and 50fps counts",
     playlist(R"(
    <FirstPlayTitle titleDuration="00:00:10:00">
      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/LOGO.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:10:00">
        <Video track="1"/>
      </PrimaryAudioVideoClip>
    </FirstPlayTitle>
    <Title titleNumber="1" id="Menu" titleDuration="00:00:01:25">
      <ApplicationSegment src="file:///dvddisc/ADV_OBJ/MENU.XMF" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:01:25">
        <ApplicationResource src="file:///dvddisc/ADV_OBJ/MENU.ACA"/>
      </ApplicationSegment>
      <ScheduledControlList><PauseAt titleTime="00:00:01:00"/></ScheduledControlList>
    </Title>
)",
              "50fps"),
     {"title 0 id= name= 10000ms", "  clip LOGO 0-10000 from 0 video", "title 1 id=Menu name= 1500ms"}},
    {"a namespace prefix, comments in lists (one holding a clip) and no navigation list",
     R"(<?xml version="1.0"?>
<pl:Playlist xmlns:pl="http://www.dvdforum.org/2005/HDDVDVideo/Playlist">
 <pl:TitleSet timeBase="60fps">
  <!-- the feature -->
  <pl:Title titleNumber="1" displayName="Feature" titleDuration="00:00:20:00">
   <!-- <pl:PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/OLD.MAP" titleTimeBegin="00:00:00:00"
        titleTimeEnd="00:00:20:00"> <pl:Video track="1"/> -->
   <pl:PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/feature.map" titleTimeBegin="00:00:00:00"
        titleTimeEnd="00:00:20:00">
    <!-- video first -->
    <pl:Video track="1"/>
    <pl:Audio track="1" streamNumber="2" description='Say "hi"'/>
   </pl:PrimaryAudioVideoClip>
   <pl:ChapterList>
    <!-- one chapter -->
    <pl:Chapter titleTimeBegin="00:00:00:00"/>
    <pl:Chapter titleTimeBegin="00:00:10:60" displayName="Bad"/>
   </pl:ChapterList>
  </pl:Title>
 </pl:TitleSet>
</pl:Playlist>
)",
     {"title 1 id= name=Feature 20020ms", "  clip feature 0-20020 from 0 video a1=2'Say \"hi\"'",
      "  chapter 0 Chapter 01"},
     {"Title 1: chapter \"Bad\" passed over: its time \"00:00:10:60\" is not HH:MM:SS:FF"}},
    {"clips that lack tracks of each other are no refusal: each lack is a gap in the track",
     playlist(R"(
    <Title titleNumber="1" titleDuration="00:00:02:00">
      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/A.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:01:00">
        <Video track="1"/><Audio track="1" streamNumber="1"/><Audio track="2" streamNumber="2"/>
      </PrimaryAudioVideoClip>
      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/B.MAP" titleTimeBegin="00:00:01:00" titleTimeEnd="00:00:02:00">
        <Video track="1"/><Audio track="1" streamNumber="1"/><Subtitle track="1" streamNumber="3"/>
      </PrimaryAudioVideoClip>
    </Title>
)"),
     {"title 1 id= name= 2002ms", "  clip A 0-1001 from 0 video a1=1 a2=2",
      "  clip B 1001-2002 from 0 video a1=1 s1=3"}},
    {"an angle block, a clip time that is no time, other clip kinds, clips out of order",
     playlist(R"(
    <Title titleNumber="1" titleDuration="00:00:01:00">
      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/PAN.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:01:00">
        <Video track="1" angleNumber="2"/>
      </PrimaryAudioVideoClip>
    </Title>
    <Title titleNumber="2" titleDuration="00:00:01:00">
      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/X.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="1 second"/>
    </Title>
    <Title titleNumber="3" titleDuration="nonsense">
      <SubstituteAudioVideoClip src="http://example.com/X.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:01:00">
        <Video track="1"/>
      </SubstituteAudioVideoClip>
      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/LATE.MAP" titleTimeBegin="00:00:01:00" titleTimeEnd="00:00:02:00"/>
      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/EARLY.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:01:00"/>
    </Title>
)"),
     {"title 1 id= name= 1001ms refused: clip 1 (PAN) is an angle block (angleNumber 2)",
      "  clip PAN 0-1001 from 0 video",
      "title 2 id= name= 1001ms refused: clip 1 (X): titleTimeEnd \"1 second\" is not HH:MM:SS:FF",
      "  clip X 0-0 from 0", "title 3 id= name= 2002ms", "  clip EARLY 0-1001 from 0", "  clip LATE 1001-2002 from 0"},
     {"Title 3: titleDuration \"nonsense\" is not HH:MM:SS:FF; the end of its last clip is taken",
      "Title 3: SubstituteAudioVideoClip passed over: Kestrix reads primary clips only"}},
};

TEST(TitleReader, ReadsTheTitlesOfSyntheticPlaylists) {
  for (const Case& c : kCases) {
    // A new sink for each case, or the lines of earlier cases would count against this one.
    Lines log;
    // The titles returned by read live until the end of this full expression, long enough for the
    // pointers describe() takes into them.
    EXPECT_EQ(describe(read(c.xpl, log)), c.titles) << c.what;
    EXPECT_EQ(log.lines, c.log) << c.what;
  }
}

TEST(TitleReader, ReadsUtf16AndWindows1252Playlists) {
  // The E9 byte stands in an ordinary literal of its own because escapes are not processed in a
  // raw string. A lone E9 before a quote is not valid UTF-8 although the declaration says UTF-8,
  // so the reader has to take it as Windows-1252.
  const std::string xpl = playlist(R"(<Title titleNumber="1" displayName="Caf)"
                                   "\xE9"
                                   R"(" titleDuration="00:00:01:00"/>)");
  // FF FE is the byte order mark of little-endian UTF-16.
  std::string utf16 = "\xFF\xFE";
  // A zero high byte after each character is enough, since the text is ASCII apart from E9, and E9
  // has the same value in Windows-1252 as in Unicode. The characters that Windows-1252 puts at 80
  // to 9F could not be widened this way.
  for (char c : xpl) utf16 += std::string{c == '\xE9' ? '\xE9' : c, '\0'};
  for (const std::string& text : {xpl, utf16}) {
    Lines log;
    const PlaylistTitles titles = read(text, log);
    ASSERT_EQ(titles.titles.size(), 1u);
    // Either way the name comes out as UTF-8, where U+00E9 is the two bytes C3 A9.
    EXPECT_EQ(titles.titles[0].displayName, "Caf\xC3\xA9");
  }
}

// These faults concern the document as a whole, so readTitles throws instead of refusing one
// title. The 30fps case has no title in it, which shows that the time base is checked even when
// nothing needs it.
TEST(TitleReader, RefusesWhatIsNoPlaylist) {
  const struct {
    // In the binary text below, the literal is split after 7F because E and F are hex digits and
    // would otherwise be read as part of the escape.
    std::string text;
    std::string error;
  } cases[] = {
      {"", "\"VPLST000.XPL\" is not an HD DVD playlist: it holds no XML element"},
      {"\x7F"
       "ELF\x02\x01\x01 binary bytes",
       "\"VPLST000.XPL\" is not an HD DVD playlist: it holds no XML element"},
      {"<?xml version=\"1.0\"?><html><body/></html>",
       "\"VPLST000.XPL\" is not an HD DVD playlist: its first element is <html>, not <Playlist>"},
      {playlist("", "30fps"), "\"VPLST000.XPL\": the title set's timeBase \"30fps\" is neither 60fps nor 50fps"},
      {"<Playlist><Title titleNumber=\"1\"/></Playlist>",
       "\"VPLST000.XPL\": a title stands outside a title set with a timeBase"},
  };
  for (const auto& c : cases) {
    Lines log;
    try {
      read(c.text, log);
      // Reached only if read returned, which is itself the failure.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

// The result is a position in the list, not a title number: index 2 is title 3. Title 1 is the
// longest but has no clip, and titles 3 and 4 tie at one hour.
TEST(TitleReader, MainTitleIsTheLongestWithVideo) {
  const XplPlaylist xpl = {
      .titles = {{.number = 1, .duration = "02:00:00:00"},  // no clip, so no video
                 {.number = 2, .duration = "00:00:10:00", .clips = {{.map = "A", .end = "00:00:10:00"}}},
                 {.number = 3, .duration = "01:00:00:00", .clips = {{.map = "B", .end = "01:00:00:00"}}},
                 {.number = 4, .duration = "01:00:00:00", .clips = {{.map = "C", .end = "01:00:00:00"}}}}};
  Lines log;
  const PlaylistTitles titles = read(playlistText(xpl), log);
  EXPECT_EQ(mainTitleIndex(titles.titles), 2u);  // a tie keeps the first
  // An empty list also gives 0, which is no valid position there, so a caller must check for
  // titles before using the index.
  EXPECT_EQ(mainTitleIndex({}), 0u);
}

// A clip's EVO range is shown where the clip plays only part of its EVO as
// far as the playlist tells without reading the EVO: it starts inside it,
// or a clip of any title (its EVO's name in any case) plays the EVO on
// past the clip's end.
TEST(TitleListing, AClipsRangeShowsWhereItPlaysPartOfItsEvo) {
  // begin and end are seconds within the EVO. titleBegin is left alone and titleEnd is set to the
  // length, so clip("FEATURE", 540, 600) starts 540 s into the EVO, lasts 60 s and is listed as
  // 0:09:00 to 0:10:00. With onDisk false the path is empty, which the listing shows as
  // "(missing)".
  const auto clip = [](const std::string& stem, std::int64_t begin, std::int64_t end, bool onDisk = true) {
    TitleClip c;
    c.stem = stem;
    c.evoPath = onDisk ? "DISC/HVDVD_TS/" + stem + ".EVO" : "";
    c.clipBegin = MediaTime::fromSeconds(begin);
    c.titleEnd = MediaTime::fromSeconds(end - begin);
    return c;
  };
  const auto title = [](std::vector<TitleClip> clips) {
    DiscTitle t;
    t.clips = std::move(clips);
    return t;
  };
  PlaylistTitles playlist;
  // These three titles fix how far each EVO is known to play: LOGO to 8 s, FEATURE to 600 s and
  // EXTRA to 30 s. A clip that starts at zero and ends before that point gets a range; one that
  // ends exactly there does not.
  playlist.firstPlayTitle = title({clip("LOGO", 0, 8)});
  playlist.titles = {title({clip("FEATURE", 0, 600)}), title({clip("EXTRA", 0, 30)})};
  // alone is the text when only the title itself is known, inPlaylist the text when the other
  // titles can be searched too. They differ for feature at 0 to 90 s, where FEATURE at 600 s in
  // another title reveals the cut. They agree for EXTRA, as its own third clip goes on to 30 s and
  // so already shows that the first one stops early.
  const struct {
    const char* what;
    DiscTitle title;
    std::string alone, inPlaylist;
  } cases[] = {
      {"a whole EVO", title({clip("FEATURE", 0, 600)}), "FEATURE.EVO", "FEATURE.EVO"},
      {"cut at its start", title({clip("FEATURE", 540, 600)}), "FEATURE.EVO [0:09:00.000-0:10:00.000]",
       "FEATURE.EVO [0:09:00.000-0:10:00.000]"},
      {"cut only at its end, the EVO played on by another title", title({clip("feature", 0, 90)}), "feature.EVO",
       "feature.EVO [0:00:00.000-0:01:30.000]"},
      {"cut only at its end, the EVO played on later in the title",
       title({clip("EXTRA", 0, 10), clip("LOGO", 0, 8, false), clip("EXTRA", 10, 30)}),
       "EXTRA.EVO [0:00:00.000-0:00:10.000] + LOGO.EVO (missing) + EXTRA.EVO [0:00:10.000-0:00:30.000]",
       "EXTRA.EVO [0:00:00.000-0:00:10.000] + LOGO.EVO (missing) + EXTRA.EVO [0:00:10.000-0:00:30.000]"},
      {"cut only at its end, the EVO played on by the first play title", title({clip("LOGO", 0, 4)}), "LOGO.EVO",
       "LOGO.EVO [0:00:00.000-0:00:04.000]"},
      {"nothing plays the EVO on: it is not read to tell", title({clip("BONUS", 0, 20)}), "BONUS.EVO", "BONUS.EVO"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clipsText(c.title), c.alone) << c.what;
    // The same title again, now with the playlist to look through.
    EXPECT_EQ(clipsText(c.title, playlist), c.inPlaylist) << c.what;
  }
}

}  // namespace
}  // namespace kx
