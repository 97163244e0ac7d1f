#include "playlist/playlist_title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playlist/chapter_file.h"

namespace kx {
namespace {

struct Lines : LogSink {
  void log(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// Tag lines as the tag scanner cuts them: a second title plays FEATURE_1,
// its languages come from the navigation list (the French element says
// "de" on itself, the list wins), one chapter time is broken.
const std::vector<std::string> kTitleLines = {
    R"(<?xml version="1.0" encoding="UTF-8"?>)",
    R"(<Playlist displayName="Disc">)",
    R"(  <TitleSet timeBase="50fps">)",
    R"(    <Title id="T1" displayName="Trailer">)",
    R"(      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/TRAILER.MAP">)",
    R"(        <Audio track="1" streamNumber="1" mediaAttr="1" description="Trailer English"/>)",
    R"(      </PrimaryAudioVideoClip>)",
    R"(    </Title>)",
    R"(    <Title id="T2" displayName="Tom &amp; Jerry">)",
    R"(      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/FEATURE_1.MAP">)",
    R"(        <Video track="1" mediaAttr="1"/>)",
    R"(        <Audio track="1" streamNumber="1" mediaAttr="1" description="English"/>)",
    R"(        <Audio track="2" streamNumber="3" mediaAttr="1" description="French" langcode="de:00"/>)",
    R"(        <Audio track="3" streamNumber="2" mediaAttr="1" description="Commentary" langcode="en:03"/>)",
    R"(        <Subtitle track="1" streamNumber="2" mediaAttr="1" description="English"/>)",
    R"(      </PrimaryAudioVideoClip>)",
    R"(      <TrackNavigationList>)",
    R"(        <AudioTrack track="1" langcode="en:00" selectable="true"/>)",
    R"(        <AudioTrack track="2" langcode="FR:00" selectable="true"/>)",
    R"(        <SubtitleTrack track="1" langcode="ja:09" selectable="true"/>)",
    R"(      </TrackNavigationList>)",
    R"(      <ChapterList>)",
    R"(        <Chapter titleTimeBegin="00:00:00:00" displayName="Opening"/>)",
    R"(        <Chapter titleTimeBegin="00:10:0x:00" displayName="Broken"/>)",
    R"(        <Chapter titleTimeBegin="01:02:03:25" displayName="Caf&#xE9; &lt;3&gt;"/>)",
    R"(      </ChapterList>)",
    R"(    </Title>)",
    R"(  </TitleSet>)",
    R"(</Playlist>)",
};

TEST(PlaylistTitle, TakesNameLanguagesDescriptionsAndChaptersOfTheSourcesTitle) {
  Lines log;
  const PlaylistTitle title = titleFromTagLines(kTitleLines, "FEATURE_1", log);
  ASSERT_TRUE(title.found);
  EXPECT_EQ(title.name, "Tom & Jerry");
  EXPECT_EQ(title.rate, PlaylistRate::Fps50);
  EXPECT_EQ(title.audioLanguages[0], "en");
  EXPECT_EQ(title.audioLanguages[2], "fr");  // the navigation list over the element's own code
  EXPECT_EQ(title.audioLanguages[1], "en");  // no list entry for track 3: the element's code
  EXPECT_EQ(title.audioLanguages[3], "");
  EXPECT_EQ(title.subtitleLanguages[1], "ja");
  // Flags from the same code: en:03 (director's comments), ja:09 (forced captions).
  EXPECT_EQ(title.audioFlags[0], TrackFlags{});
  EXPECT_EQ(title.audioFlags[1], TrackFlags{.commentary = true});
  EXPECT_EQ(title.subtitleFlags[1], TrackFlags{.forcedDisplay = true});
  EXPECT_EQ(title.audioDescriptions[1], "Commentary");
  EXPECT_EQ(title.subtitleDescriptions[1], "English");
  ASSERT_EQ(title.chapters.size(), 2u);
  EXPECT_EQ(title.chapters[0].time.ns(), 0);
  EXPECT_EQ(title.chapters[1].name, "Caf\xC3\xA9 <3>");
  EXPECT_EQ(title.chapters[1].time.ns(), 3723500000000);  // 25 frames at 50fps: half a second
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"Chapter \"Broken\" passed over: its time \"00:10:0x:00\" is not HH:MM:SS:FF"});
}

TEST(PlaylistTitle, NotFoundWhenNoLineNamesTheSource) {
  Lines log;
  for (const std::string base : {"FEATURE_2", ""})
    EXPECT_FALSE(titleFromTagLines(kTitleLines, base, log).found) << base;
}

// A clock that is not known gives no chapters at all, said once; the rest
// of the title is still taken.
TEST(PlaylistTitle, UnknownTimeBaseGivesNoChapters) {
  for (const std::string timeBase : {"24fps", "60", ""}) {
    std::vector<std::string> lines = kTitleLines;
    lines[2] = timeBase.empty() ? "  <TitleSet>" : "  <TitleSet timeBase=\"" + timeBase + "\">";
    Lines log;
    const PlaylistTitle title = titleFromTagLines(lines, "FEATURE_1", log);
    ASSERT_TRUE(title.found) << timeBase;
    EXPECT_EQ(title.name, "Tom & Jerry") << timeBase;
    EXPECT_FALSE(title.rate) << timeBase;
    EXPECT_TRUE(title.chaptersRefused) << timeBase;
    EXPECT_TRUE(title.chapters.empty()) << timeBase;
    EXPECT_EQ(log.lines, std::vector<std::string>{"Chapters passed over: the timeBase \"" + timeBase +
                                                  "\" is neither 60fps nor 50fps"});
  }
}

// A clip is named by its whole file name, whatever its case: FEATURE_1 is
// not the title that plays FEATURE_10.MAP, nor is EATURE_1 or FEATURE.
TEST(PlaylistTitle, FoundByTheClipsWholeFileNameWithoutRegardToCase) {
  const std::vector<std::string> lines = {
      R"(<Playlist>)",
      R"(<Title displayName="Extras">)",
      R"(<PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/FEATURE_10.MAP">)",
      R"(</Title>)",
      R"(<Title displayName="Feature">)",
      R"(<PrimaryAudioVideoClip src="file:///dvddisc/hvdvd_ts/feature_1.map">)",
      R"(</Title>)",
      R"(<Title displayName="Object">)",
      R"(<Clip src="PEVOB_2.EVO"/>)",
      R"(</Title>)",
  };
  struct Case {
    const char* base;
    const char* title;  // nullptr: none found
  };
  constexpr Case kCases[] = {
      {"FEATURE_1", "Feature"}, {"feature_1", "Feature"}, {"Feature_10", "Extras"},   {"pevob_2", "Object"},
      {"EATURE_1", nullptr},    {"FEATURE", nullptr},     {"FEATURE_1.MAP", nullptr},
  };
  Lines log;
  for (const auto& c : kCases) {
    const PlaylistTitle title = titleFromTagLines(lines, c.base, log);
    EXPECT_EQ(title.found, c.title != nullptr) << c.base;
    if (c.title) {
      EXPECT_EQ(title.name, c.title) << c.base;
    }
  }
}

TEST(ChapterFile, MatroskaXmlAndOgmText) {
  const std::vector<ChapterMark> chapters = {{MediaTime(), "Opening"},
                                             {MediaTime::fromNs(3723500000000), "Caf\xC3\xA9 & <3>"}};
  EXPECT_EQ(matroskaChaptersXml(chapters),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n"
            "<Chapters>\n"
            "  <EditionEntry>\n"
            "    <ChapterAtom>\n"
            "      <ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>\n"
            "      <ChapterDisplay>\n"
            "        <ChapterString>Opening</ChapterString>\n"
            "      </ChapterDisplay>\n"
            "    </ChapterAtom>\n"
            "    <ChapterAtom>\n"
            "      <ChapterTimeStart>01:02:03.500000000</ChapterTimeStart>\n"
            "      <ChapterDisplay>\n"
            "        <ChapterString>Caf\xC3\xA9 &amp; &lt;3&gt;</ChapterString>\n"
            "      </ChapterDisplay>\n"
            "    </ChapterAtom>\n"
            "  </EditionEntry>\n"
            "</Chapters>\n");
  EXPECT_EQ(ogmChaptersText(chapters),
            "CHAPTER01=00:00:00.000\n"
            "CHAPTER01NAME=Opening\n"
            "CHAPTER02=01:02:03.500\n"
            "CHAPTER02NAME=Caf\xC3\xA9 & <3>\n");
  // OGM keeps milliseconds: one count of 1001/60000 s is nearer 17 ms than 16.
  const std::vector<ChapterMark> oneCount = {{MediaTime::fromNs(16683333), "One count"}};
  EXPECT_EQ(ogmChaptersText(oneCount), "CHAPTER01=00:00:00.017\nCHAPTER01NAME=One count\n");
}

// A line break in a chapter name can not add a line, and so a key, to the
// OGM form.
TEST(ChapterFile, LineBreaksInANameStayOnItsLine) {
  const std::vector<ChapterMark> chapters = {{MediaTime(), "One\nCHAPTER09=00:00:09.000\r\nTwo"}};
  EXPECT_EQ(ogmChaptersText(chapters), "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One CHAPTER09=00:00:09.000  Two\n");
}

}  // namespace
}  // namespace kx
