#include "runs/matroska_title.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "disc/title_reader.h"
#include "model/headless_window.h"

namespace kx {
namespace {

constexpr std::int64_t kSecond = 1000000000;

constexpr MediaTime ns(std::int64_t n) { return MediaTime::fromNs(n); }

class CollectedLog : public LogSink {
 public:
  void log(std::string_view text) override { lines += std::string(text) + "\n"; }
  std::string lines;
};

TitleClip clip(std::int64_t begin, std::int64_t end) {
  TitleClip c;
  c.titleBegin = ns(begin);
  c.titleEnd = ns(end);
  return c;
}

std::string marks(const std::vector<ChapterMark>& chapters) {
  std::string text;
  for (const ChapterMark& c : chapters) text += c.name + "@" + std::to_string(c.time.ns()) + " ";
  return text;
}

// Three clips on the title's clock, with a gap before the third: a chapter
// lies as far into the file's stretch of its clip as it lies into the clip,
// one in the gap at the start of the clip after it; chapters at or past
// the title's end, and in a clip left out of the file, are passed over.
TEST(TitleChapters, EachChapterLiesInItsClipsStretchOfTheFile) {
  DiscTitle title;
  title.number = 1;
  title.duration = ns(4 * kSecond);
  title.clips = {clip(0, kSecond), clip(kSecond, 2 * kSecond), clip(5 * kSecond / 2, 4 * kSecond)};
  title.clips[2].stem = "LAST";
  title.chapters = {{ns(3 * kSecond), "in the third"}, {ns(0), "start"},
                    {ns(kSecond / 2), "half"},         {ns(6 * kSecond / 5), "second"},
                    {ns(9 * kSecond / 4), "gap"},      {ns(4 * kSecond), "end"}};
  const struct {
    const char* what;
    std::vector<std::optional<MediaTime>> starts;  // of each clip's first picture in the file; none: left out
    std::string chapters, log;
  } cases[] = {
      {"every clip in the file",
       {ns(0), ns(1004000000), ns(1980000000)},
       "start@0 half@500000000 second@1204000000 gap@1980000000 in the third@2480000000 ",
       "Chapter \"end\" at 0:00:04.000 passed over: it is not before the title's end\n"},
      {"the third clip left out",
       {ns(0), ns(kSecond), std::nullopt},
       "start@0 half@500000000 second@1200000000 ",
       "Chapter \"in the third\" at 0:00:03.000 passed over: its clip LAST is not in the file\n"
       "Chapter \"gap\" at 0:00:02.250 passed over: its clip LAST is not in the file\n"
       "Chapter \"end\" at 0:00:04.000 passed over: it is not before the title's end\n"},
  };
  for (const auto& c : cases) {
    CollectedLog log;
    EXPECT_EQ(marks(titleChapters(title, c.starts, log)), c.chapters) << c.what;
    EXPECT_EQ(log.lines, c.log) << c.what;
  }
}

// A title's boxes are labelled as Read XPL labels a source's streams: the
// codec of the attribute item each track's element names, the box's slot
// and the track's description (the clip's, else the navigation list's),
// whatever stream of a clip plays it; the hint says the same. The video box
// carries the title's name.
TEST(ShowTitleTracks, LabelsTheBoxesAsReadXplDoes) {
  const std::string xpl = R"(<Playlist>
 <MediaAttributeList>
  <AudioAttributeItem index="1" codec="DD+" channels="6"/>
  <AudioAttributeItem index="2" codec="DTS-HD" channels="8"/>
  <SubpictureAttributeItem index="1" codec="8bitRLE"/>
 </MediaAttributeList>
 <TitleSet timeBase="60fps">
  <Title titleNumber="1" displayName="Feature" titleDuration="00:00:02:00">
   <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/A.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:01:00">
    <Video track="1"/>
    <Audio track="2" streamNumber="1" mediaAttr="2" description="Commentary"/>
    <Audio track="1" streamNumber="3" mediaAttr="1" description="English"/>
    <Subtitle track="1" streamNumber="2" mediaAttr="1"/>
   </PrimaryAudioVideoClip>
   <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/B.MAP" titleTimeBegin="00:00:01:00" titleTimeEnd="00:00:02:00">
    <Video track="1"/><Audio track="3" streamNumber="1" mediaAttr="7"/><Subtitle track="2" streamNumber="1"/>
   </PrimaryAudioVideoClip>
   <TrackNavigationList>
    <SubtitleTrack track="1" langcode="fr:00" description="Francais"/>
   </TrackNavigationList>
  </Title>
 </TitleSet>
</Playlist>)";
  CollectedLog log;
  const PlaylistTitles titles =
      readTitles(std::span(reinterpret_cast<const std::uint8_t*>(xpl.data()), xpl.size()), "VPLST000.XPL", log);
  ASSERT_EQ(titles.titles.size(), 1u);
  ProgramState state;
  HeadlessWindow window;
  showTitleTracks({state, window}, titles.titles[0]);
  const struct {
    int box;
    std::string caption;
  } boxes[] = {
      {videoBox(0), "Video"},
      {audioBox(0), "DD+.6ch.stream.00.English"},
      {audioBox(1), "DTS-HD.8ch.stream.01.Commentary"},
      {audioBox(2), ".stream.02."},  // an attribute item the playlist lacks, no description
      {subpictureBox(0), "8bitRLE.stream.00.Francais"},
      {subpictureBox(1), ".stream.01."},
  };
  for (const auto& b : boxes) {
    const auto& box = window.boxes.at(static_cast<std::size_t>(b.box));
    EXPECT_EQ(box.caption, b.caption) << b.box;
    EXPECT_EQ(box.hint, b.box == videoBox(0) ? "Feature" : b.caption) << b.box;
    EXPECT_TRUE(box.enabled && box.checked) << b.box;
  }
  EXPECT_EQ(window.boxes.at(static_cast<std::size_t>(audioBox(3))).caption, noStreamCaption(audioBox(3)));
  EXPECT_EQ(log.lines, "");
}

}  // namespace
}  // namespace kx
