/*
 * Runs the playlist reader over small files written to disk and compares what it leaves in a
 * window without a screen and in the program state. A test hands bytes to the fixture, which
 * stores them, enters the path in the edit field and starts the reading. The results are then read
 * back from the memo, the tree, the log, the stream boxes and the attribute and id arrays. Window
 * and state last for a whole test, so several readings in one test build on one another; some
 * tests rely on this and others clear or preset fields first.
 */
#include "playlist/playlist_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "fixtures/scratch_dir.h"
#include "model/boxes.h"
#include "base/error.h"
#include "model/headless_window.h"

namespace kx {
namespace {

using Lines = std::vector<std::string>;

// The lines of a playlist file, ended by CRLF as discs write them.
std::string crlf(std::initializer_list<std::string_view> lines) {
  // The last line gets its CRLF too, so a text built here ends with a line break. Tests that need
  // a file without one, or with other bytes, build the string themselves or add to the result.
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

// GoogleTest builds a new fixture for each test, so nothing set in one test reaches the next.
// Within a test, repeated calls of read() overwrite the same file and keep working on the same
// state and window.
class ReadXpl : public ::testing::Test {
 protected:
  // The base name is what the reader searches for to choose a title; the bytes go to disk exactly
  // as given.
  void read(const std::string& bytes, const std::string& baseName = "FEATURE_1") {
    // Binary mode keeps CRLF and UTF-16 bytes unchanged on Windows. The stream is a temporary,
    // destroyed at the end of this statement, so the file is flushed and closed before the reading
    // opens it.
    std::ofstream(path_, std::ios::binary) << bytes;
    // The file is opened by the path in this field; the bare file name set on the state below is
    // not enough to find it in the scratch directory.
    window.setEditText(Edit::XplFile, path_);
    state.xplFileName = "VPLST000.XPL";
    state.evoBaseName = baseName;
    runReadXpl({state, window});
  }

  // Lines logged after "Open" and "Filesize", without "Done." and the empty line.
  Lines foundLines() const { return Lines(window.lines.begin() + 2, window.lines.end() - 2); }

  ProgramState state;
  HeadlessWindow window;
  // Must stay declared before path_: members are initialised in the order of declaration, and
  // path_ asks this directory for its value.
  fixtures::ScratchDir dir_{"kestrix_playlist_"};
  const std::string path_ = dir_.at("VPLST000.XPL");
};

// Shaped like a retail disc's playlist: namespaced root, attribute items,
// three titles of which the second plays FEATURE_1, tab indentation, CRLF.
const std::string kRetail = crlf({
    R"(<?xml version="1.0" encoding="UTF-8"?>)",
    R"(<Playlist xmlns="http://www.dvdforum.org/2005/HDDVDVideo/Playlist" majorVersion="1" minorVersion="0" displayName="Retail Disc">)",
    "\t<Configuration>",
    "\t\t<StreamingBuffer size=\"0\"/>",
    "\t\t<Aperture width=\"1920\" height=\"1080\"/>",
    "\t</Configuration>",
    "\t<MediaAttributeList>",
    "\t\t<VideoAttributeItem index=\"1\" codec=\"VC-1\" sampleAspectRatio=\"16:9\" horizontalResolution=\"1920\""
    " verticalResolution=\"1080\" encodedFrameRate=\"24\" sourceFrameRate=\"24\"/>",
    "\t\t<AudioAttributeItem index=\"1\" codec=\"DD+\" sampleFrequency=\"48\" sampleDepth=\"16\" channels=\"6\" "
    "bitrate=\"640\"/>",
    "\t\t<AudioAttributeItem index=\"2\" codec=\"DD+\" sampleFrequency=\"48\" sampleDepth=\"16\" channels=\"2\" "
    "bitrate=\"192\"/>",
    "\t\t<SubpictureAttributeItem index=\"1\" codec=\"2bitRLE\"/>",
    "\t</MediaAttributeList>",
    "\t<TitleSet timeBase=\"60fps\" defaultLanguage=\"en\">",
    "\t\t<Title id=\"Title1\" titleNumber=\"1\" displayName=\"Trailer\" titleDuration=\"00:02:10:00\">",
    "\t\t\t<PrimaryAudioVideoClip titleTimeBegin=\"00:00:00:00\" titleTimeEnd=\"00:02:10:00\""
    " src=\"file:///dvddisc/HVDVD_TS/TRAILER.MAP\" dataSource=\"Disc\">",
    "\t\t\t\t<Video track=\"1\" mediaAttr=\"1\"/>",
    "\t\t\t\t<Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"2\" description=\"English\" langcode=\"en:00\"/>",
    "\t\t\t</PrimaryAudioVideoClip>",
    "\t\t</Title>",
    "\t\t<Title id=\"Title2\" titleNumber=\"2\" displayName=\"Feature\" titleDuration=\"01:58:03:12\">",
    "\t\t\t<PrimaryAudioVideoClip titleTimeBegin=\"00:00:00:00\" titleTimeEnd=\"01:58:03:12\"",
    "\t\t\t\tsrc=\"file:///dvddisc/HVDVD_TS/FEATURE_1.MAP\" dataSource=\"Disc\">",
    "\t\t\t\t<Video track=\"1\" mediaAttr=\"1\"/>",
    "\t\t\t\t<Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" description=\"English\" langcode=\"en:00\"/>",
    "\t\t\t\t<Audio track=\"2\" streamNumber=\"2\" mediaAttr=\"1\" description=\"French\" langcode=\"fr:00\"/>",
    "\t\t\t\t<Audio track=\"3\" streamNumber=\"3\" mediaAttr=\"2\" description=\"Commentary\" langcode=\"en:03\"/>",
    "\t\t\t\t<Subtitle track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" description=\"English\" langcode=\"en:00\"/>",
    "\t\t\t\t<Subtitle track=\"2\" streamNumber=\"2\" mediaAttr=\"1\" description=\"French\" langcode=\"fr:00\"/>",
    "\t\t\t</PrimaryAudioVideoClip>",
    "\t\t\t<ChapterList>",
    "\t\t\t\t<Chapter titleTimeBegin=\"00:00:00:00\" displayName=\"Chapter 1\"/>",
    "\t\t\t\t<Chapter titleTimeBegin=\"00:10:00:00\" displayName=\"Chapter 2\"/>",
    "\t\t\t</ChapterList>",
    "\t\t</Title>",
    "\t\t<Title id=\"Title3\" titleNumber=\"3\" displayName=\"Extras\" titleDuration=\"00:20:00:00\">",
    "\t\t\t<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/EXTRAS.MAP\" dataSource=\"Disc\">",
    "\t\t\t\t<Video track=\"1\" mediaAttr=\"1\"/>",
    "\t\t\t</PrimaryAudioVideoClip>",
    "\t\t</Title>",
    "\t</TitleSet>",
    "</Playlist>",
});

TEST_F(ReadXpl, RetailPlaylistKeepsTheSourcesTitleAndLabelsItsStreams) {
  window.setBoxChecked(audioBox(9), true);  // checked before: stays checked, disabled
  read(kRetail);

  // The memo holds the second title alone, from its opening tag to its closing tag. Indentation is
  // rebuilt as two spaces a level instead of the file's tabs: the title sits inside Playlist and
  // TitleSet, so it starts with four spaces. The clip tag, which the file breaks over two lines,
  // comes out as one line with a single space at the break.
  const Lines memo = {
      R"(    <Title id="Title2" titleNumber="2" displayName="Feature" titleDuration="01:58:03:12">)",
      R"(      <PrimaryAudioVideoClip titleTimeBegin="00:00:00:00" titleTimeEnd="01:58:03:12" src="file:///dvddisc/HVDVD_TS/FEATURE_1.MAP" dataSource="Disc">)",
      R"(        <Video track="1" mediaAttr="1"/>)",
      R"(        <Audio track="1" streamNumber="1" mediaAttr="1" description="English" langcode="en:00"/>)",
      R"(        <Audio track="2" streamNumber="2" mediaAttr="1" description="French" langcode="fr:00"/>)",
      R"(        <Audio track="3" streamNumber="3" mediaAttr="2" description="Commentary" langcode="en:03"/>)",
      R"(        <Subtitle track="1" streamNumber="1" mediaAttr="1" description="English" langcode="en:00"/>)",
      R"(        <Subtitle track="2" streamNumber="2" mediaAttr="1" description="French" langcode="fr:00"/>)",
      R"(      </PrimaryAudioVideoClip>)",
      R"(      <ChapterList>)",
      R"(        <Chapter titleTimeBegin="00:00:00:00" displayName="Chapter 1"/>)",
      R"(        <Chapter titleTimeBegin="00:10:00:00" displayName="Chapter 2"/>)",
      R"(      </ChapterList>)",
      R"(    </Title>)",
  };
  EXPECT_EQ(window.memo, memo);
  EXPECT_TRUE(window.memoVisible);

  // Stream labels count from zero while the file counts from one: track 1 becomes stream.0 for
  // video, and streamNumber 3 becomes stream.02 for audio, with two digits. The codec part is
  // looked up through mediaAttr, so the commentary with mediaAttr 2 takes the second audio item,
  // "DD+" with 2 channels, and reads "DD+.2ch". "Title" is the display name of the Playlist
  // element, "Name" that of the chosen title.
  const Lines tree = {
      "Info",
      "  Title: Retail Disc",
      "  Name: Feature",
      "  Duration: 01:58:03:12",
      "Video",
      "  VC-1.stream.0",
      "Audio",
      "  DD+.6ch.stream.00.English",
      "  DD+.6ch.stream.01.French",
      "  DD+.2ch.stream.02.Commentary",
      "Subtitle",
      "  2bitRLE.stream.00.English",
      "  2bitRLE.stream.01.French",
      "Chapter",
      "  00:00:00:00: Chapter 1",
      "  00:10:00:00: Chapter 2",
  };
  EXPECT_EQ(window.treeLines(), tree);

  // The size is that of the file in bytes, CRLF and tabs included. Streams are logged in the order
  // of their tags, and an empty line closes the reading.
  const Lines log = {
      "Open VPLST000.XPL",
      "Filesize: " + std::to_string(kRetail.size()) + " bytes",
      "VC-1.stream.0 found!",
      "DD+.6ch.stream.00.English found!",
      "DD+.6ch.stream.01.French found!",
      "DD+.2ch.stream.02.Commentary found!",
      "2bitRLE.stream.00.English found!",
      "2bitRLE.stream.01.French found!",
      "Done.",
      "",
  };
  EXPECT_EQ(window.lines, log);

  // Audio and subpicture boxes repeat the caption as a hint, while the video box has an empty one.
  const struct {
    int box;
    const char* caption;
    const char* hint;
  } labelled[] = {
      {videoBox(0), "VC-1.stream.0", ""},
      {audioBox(0), "DD+.6ch.stream.00.English", "DD+.6ch.stream.00.English"},
      {audioBox(1), "DD+.6ch.stream.01.French", "DD+.6ch.stream.01.French"},
      {audioBox(2), "DD+.2ch.stream.02.Commentary", "DD+.2ch.stream.02.Commentary"},
      {subpictureBox(0), "2bitRLE.stream.00.English", "2bitRLE.stream.00.English"},
      {subpictureBox(1), "2bitRLE.stream.01.French", "2bitRLE.stream.01.French"},
  };
  std::vector<bool> isLabelled(kBoxCount, false);
  for (const auto& l : labelled) {
    const HeadlessWindow::Box& box = window.boxes[l.box];
    EXPECT_TRUE(box.enabled && box.checked) << l.caption;
    EXPECT_EQ(box.caption, l.caption);
    EXPECT_EQ(box.hint, l.hint);
    isLabelled[l.box] = true;
  }
  // All boxes without a stream must be disabled and carry the caption for no stream. Their check
  // mark is not cleared, which is why box 9, checked before the reading, is the one exception
  // expected here.
  for (int b = 0; b < kBoxCount; ++b) {
    if (isLabelled[b]) continue;
    EXPECT_FALSE(window.boxes[b].enabled) << b;
    EXPECT_EQ(window.boxes[b].caption, noStreamCaption(b)) << b;
    EXPECT_EQ(window.boxes[b].checked, b == audioBox(9)) << b;
  }

  // Attribute entries are stored one below the item's index: index 1 goes to entry 0. The channel
  // count is joined to the audio codec, so "DD+" with 6 channels is stored as "DD+.6ch".
  EXPECT_EQ(state.videoAttributes[0], "VC-1");
  EXPECT_EQ(state.audioAttributes[0], "DD+.6ch");
  EXPECT_EQ(state.audioAttributes[1], "DD+.2ch");
  EXPECT_EQ(state.subpictureAttributes[0], "2bitRLE");
  std::array<std::int32_t, 16> video{}, audio{};
  std::array<std::int32_t, 32> subs{};
  // An id of -1 marks a slot without a stream and 1 a slot that a tag has claimed. The three Audio
  // tags have streamNumber 1 to 3 and so claim slots 0 to 2.
  video.fill(-1), audio.fill(-1), subs.fill(-1);
  video[0] = audio[0] = audio[1] = audio[2] = subs[0] = subs[1] = 1;
  EXPECT_EQ(state.videoIds, video);
  EXPECT_EQ(state.audioIds, audio);
  EXPECT_EQ(state.subpictureIds, subs);

  EXPECT_EQ(window.page, kXplPage);
  EXPECT_TRUE(window.buttonEnabled(Button::ReadXpl));
  EXPECT_TRUE(window.buttonEnabled(Button::Demux));
  EXPECT_EQ(window.panels[0], "Ready");
  EXPECT_EQ(window.panels[1], "");
  // The playlist must be closed again once the reading is over.
  EXPECT_FALSE(state.source.isOpen());

  // A second reading gives the same tree and logs the streams again.
  read(kRetail);
  EXPECT_EQ(window.treeLines(), tree);
  // The log is added to, not replaced: the first reading left ten lines (two at the head, six
  // streams, two at the end), so the second one begins at index 10. The tree, in contrast, is
  // rebuilt and must not hold its entries twice.
  EXPECT_EQ(Lines(window.lines.begin() + 10, window.lines.end()), log);
}

// Numbers at and beyond the edges of the slots. There are 16 slots for video and audio and 32 for
// subpictures, so 17 and 33 are refused with a log line, and a Video tag without a track counts as
// track 0 and is refused as well.
TEST_F(ReadXpl, OddStreamNumbersAndRepeats) {
  read(crlf({
      R"(<Playlist>)",
      R"(<MediaAttributeList>)",
      R"(<VideoAttributeItem index="1" codec="MPEG-2"/>)",
      R"(<AudioAttributeItem index="1" codec="DD"/>)",
      R"(<AudioAttributeItem index="2" codec="DD+" channels="6"/>)",
      R"(<AudioAttributeItem index="9" codec="Nine"/>)",
      R"(<AudioAttributeItem index="0" codec="Zero"/>)",
      R"(<SubpictureAttributeItem index="1" codec="8bitRLE"/>)",
      R"(</MediaAttributeList>)",
      R"(<Title displayName="Main" titleDuration="00:01:00:00">)",
      R"(<PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/FEATURE_1.MAP">)",
      R"(<Video track="2" mediaAttr="1"/>)",
      R"(<Video track="17" mediaAttr="1"/>)",
      R"(<Video mediaAttr="1"/>)",
      R"(<Audio streamNumber="1" mediaAttr="2"/>)",
      R"(<Audio streamNumber="1" mediaAttr="1" description="Again"/>)",
      R"(<Audio streamNumber="11" mediaAttr="1" description="German"/>)",
      R"(<Audio streamNumber="17" mediaAttr="1" description="Far"/>)",
      R"(<Subtitle streamNumber="20" mediaAttr="1" description="Greek"/>)",
      R"(<Subtitle streamNumber="33" mediaAttr="1" description="Far"/>)",
      R"(<Subtitle streamNumber="2" mediaAttr="9" description="Odd"/>)",
      R"(</PrimaryAudioVideoClip>)",
      R"(</Title>)",
      R"(</Playlist>)",
  }));
  // The second tag with streamNumber 1 leaves no line at all: the first tag keeps the slot, and
  // "Again" appears nowhere. An item without channels gives a bare codec, as in
  // "DD.stream.10.German" for streamNumber 11. A missing description leaves the label ending in a
  // dot, and an unknown mediaAttr leaves it starting with one, yet the stream is still taken.
  const Lines found = {
      "AudioAttributeItem with index 9 passed over: no such attribute entry",
      "AudioAttributeItem with index 0 passed over: no such attribute entry",
      "MPEG-2.stream.1 found!",
      "Video tag with track 17 passed over: no such stream slot",
      "Video tag with track 0 passed over: no such stream slot",
      "DD+.6ch.stream.00. found!",
      "DD.stream.10.German found!",
      "Audio tag with streamNumber 17 passed over: no such stream slot",
      "8bitRLE.stream.19.Greek found!",
      "Subtitle tag with streamNumber 33 passed over: no such stream slot",
      "Subtitle tag with mediaAttr 9: no such attribute entry, the label has no codec",
      ".stream.01.Odd found!",
  };
  EXPECT_EQ(foundLines(), found);
  // There is no "Title" entry because this Playlist element has no displayName. Tags that were
  // passed over and the repeated audio stream are missing from the tree too.
  EXPECT_EQ(window.treeLines(), (Lines{"Info", "  Name: Main", "  Duration: 00:01:00:00", "Video", "  MPEG-2.stream.1",
                                       "Audio", "  DD+.6ch.stream.00.", "  DD.stream.10.German", "Subtitle",
                                       "  8bitRLE.stream.19.Greek", "  .stream.01.Odd", "Chapter"}));

  // Track 2 has a slot but no box; streamNumber 20 has a slot but no box.
  EXPECT_FALSE(window.boxes[videoBox(0)].enabled);
  EXPECT_FALSE(window.boxes[videoBox(1)].enabled);
  EXPECT_EQ(state.videoIds[1], 1);
  EXPECT_EQ(state.subpictureIds[19], 1);
  EXPECT_EQ(window.boxes[audioBox(0)].caption, "DD+.6ch.stream.00.");
  EXPECT_EQ(window.boxes[audioBox(10)].caption, "DD.stream.10.German");
  EXPECT_EQ(window.boxes[audioBox(10)].hint, "DD.stream.10.German");
  EXPECT_EQ(window.boxes[subpictureBox(1)].caption, ".stream.01.Odd");
  EXPECT_EQ(state.audioAttributes[7], "");  // index 9 and 0 address no entry
}

// The tree's texts and an item's index keep what the same place took last;
// labels never take another tag's codec, channels or description.
TEST_F(ReadXpl, MissingTextsKeepTheLastValueOfTheSamePlaceExceptInLabels) {
  read(crlf({
      R"(<Playlist displayName="Disc">)",
      R"(<PlaylistApplication src="x"/>)",  // no displayName: the name stays
      R"(<AudioAttributeItem index="1" codec="DD+" channels="6"/>)",
      R"(<AudioAttributeItem index="2" codec="DTS-HD"/>)",  // not the channels of the item before
      R"(<AudioAttributeItem index="3" codec="MLP" channels=""/>)",
      R"(<AudioAttributeItem codec="LPCM" channels="2"/>)",  // the index of the item before
      R"(<VideoAttributeItem index="1" codec="VC-1"/>)",
      R"(<VideoAttributeItem index="2"/>)",       // not the codec of the item before
      R"(<SubpictureAttributeItem index="1"/>)",  // the video codec is another place
      R"(<Title displayName="First" titleDuration="00:01:00:00">)",
      R"(<Clip src="file:///dvddisc/HVDVD_TS/FEATURE_1.MAP"/>)",
      R"(<Audio streamNumber="1" mediaAttr="1" description="English"/>)",
      R"(<Audio streamNumber="2" mediaAttr="2"/>)",     // not the description before
      R"(<Subtitle streamNumber="1" mediaAttr="1"/>)",  // not the audio description
      R"(<Chapter titleTimeBegin="00:00:00:00"/>)",     // not the title's name
      R"(<Chapter displayName="Two"/>)",
      R"(<Title titleDuration="00:02:00:00">)",  // inside the first title
      R"(<Chapter titleTimeBegin="00:05:00:00"/>)",
      R"(</Title>)",
      R"(</Title>)",
      R"(</Playlist>)",  // keeps the name
  }));
  // The item without an index reuses 3, the index of the item before it, so "LPCM.2ch" replaces
  // "MLP" in entry 2.
  EXPECT_EQ(state.audioAttributes[0], "DD+.6ch");
  EXPECT_EQ(state.audioAttributes[1], "DTS-HD");
  EXPECT_EQ(state.audioAttributes[2], "LPCM.2ch");
  EXPECT_EQ(state.videoAttributes[0], "VC-1");
  EXPECT_EQ(state.videoAttributes[1], "");
  EXPECT_EQ(state.subpictureAttributes[0], "");
  // The nested title adds a second Name and Duration; having no displayName, it repeats "First".
  // The chapters show the same rule: the first has no name yet and shows an empty one, the second
  // has no time and repeats 00:00:00:00, and the third has no name and repeats "Two".
  EXPECT_EQ(
      window.treeLines(),
      (Lines{"Info", "  Title: Disc", "  Name: First", "  Duration: 00:01:00:00", "  Name: First",
             "  Duration: 00:02:00:00", "Video", "Audio", "  DD+.6ch.stream.00.English", "  DTS-HD.stream.01.",
             "Subtitle", "  .stream.00.", "Chapter", "  00:00:00:00: ", "  00:00:00:00: Two", "  00:05:00:00: Two"}));
}

// The cut starts at the nearest title tag at or above the line that names the source and ends with
// the closing title tag after it. In the second case no title stands above the match, so the start
// is left alone, but the lines below "</Title>" are still cut away.
TEST_F(ReadXpl, CutsTheMemoToTheTitleHoldingTheSource) {
  const struct {
    const char* what;
    std::string xml;
    Lines memo;
  } cases[] = {
      {"the title tag itself names the source",
       crlf({"<Titles>", "<Title displayName=\"A\">", "</Title>", "<Title displayName=\"FEATURE_1.EVO\">", "<Video/>",
             "</Title>", "</Titles>"}),
       {"  <Title displayName=\"FEATURE_1.EVO\">", "    <Video/>", "  </Title>"}},
      {"no title tag above the match keeps the lines above",
       crlf({"<Titles>", "<Clip src=\"FEATURE_1.MAP\"/>", "<Title displayName=\"B\">", "</Title>", "</Titles>"}),
       {"<Titles>", "  <Clip src=\"FEATURE_1.MAP\"/>", "  <Title displayName=\"B\">", "  </Title>"}},
      {"a title element of another case is one all the same",
       crlf({"<Titles>", "<title name=\"x\">", "<Clip src=\"FEATURE_1.MAP\"/>", "</title>", "</Titles>"}),
       {"  <title name=\"x\">", "    <Clip src=\"FEATURE_1.MAP\"/>", "  </title>"}},
  };
  // The cases share one window, so each reading also has to replace the memo of the case before.
  for (const auto& c : cases) {
    read(c.xml);
    EXPECT_EQ(window.memo, c.memo) << c.what;
  }
}

TEST_F(ReadXpl, WithoutAMatchingLineEverythingStays) {
  const std::string xml = crlf({R"(<Title displayName="FEATURE_1.MAP">)", R"(<Audio streamNumber="1"/>)", "</Title>"});
  const struct {
    const char* what;
    const char* baseName;
  } cases[] = {{"found only on line 0", "FEATURE_1"}, {"not found", "FEATURE_9"}, {"no source chosen", ""}};
  for (const auto& c : cases) {
    window.treeClear();
    window.treeAddFirst("earlier");
    // Any value other than -1 will do here: it shows that the ids are reset even when no title is
    // found, and that streamNumber 1 in the file does not claim the slot.
    state.audioIds[0] = 0xC0;
    read(xml, c.baseName);
    EXPECT_EQ(window.memo.size(), 3u) << c.what;
    EXPECT_EQ(window.treeLines(), Lines{"earlier"}) << c.what;
    EXPECT_EQ(state.audioIds[0], -1) << c.what;
    EXPECT_FALSE(window.boxes[audioBox(0)].enabled) << c.what;
    EXPECT_EQ(window.lines.back(), "") << c.what;
    EXPECT_TRUE(window.buttonEnabled(Button::ReadXpl)) << c.what;
  }
}

// A playlist cut off half-way is refused as it stands, naming the file and
// the line, not read as far as it goes.
TEST_F(ReadXpl, AnIndexThatIsNotANumberOrAFileCutOffEndsTheReading) {
  const struct {
    std::string xml;
    std::string message;
  } cases[] = {
      {crlf({"<Playlist>", R"(<VideoAttributeItem index="one" codec="VC-1"/>)", "<Title displayName=\"FEATURE_1\">",
             "</Title>", "</Playlist>"}),
       "'one' is not a valid integer value"},
      {crlf({"<Playlist>", R"(<AudioAttributeItem codec="DD+"/>)", "<Title displayName=\"FEATURE_1\">", "</Title>",
             "</Playlist>"}),
       "'' is not a valid integer value"},
      {crlf({"<Playlist>", "<Title displayName=\"FEATURE_1\">", "<Chapter titleTimeBegin=\"00:0"}),
       "\"" + path_ + "\" is not well-formed XML: line 3: the file ends inside this tag"},
  };
  for (const auto& c : cases) {
    window.treeClear();
    window.treeAddFirst("earlier");
    // Together with the "earlier" entry in the tree this shows how far a failed reading gets: it
    // ends before the tree is cleared and before the ids are reset, so both keep their old
    // contents.
    state.videoIds[0] = 0xE0;
    try {
      read(c.xml);
      // Records the failure without leaving the test, so the checks on the state below still run.
      ADD_FAILURE() << "no error for " << c.xml;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_FALSE(state.source.isOpen());
    // The memo stays hidden and shows nothing of the half-read file.
    EXPECT_TRUE(window.memo.empty());
    EXPECT_FALSE(window.memoVisible);
    // The button is disabled while a reading runs, and an error leaves it so; turning it back on
    // is left to the caller that catches the error.
    EXPECT_FALSE(window.buttonEnabled(Button::ReadXpl));
    EXPECT_EQ(window.treeLines(), Lines{"earlier"});
    EXPECT_EQ(state.videoIds[0], 0xE0);
  }
}

TEST_F(ReadXpl, ATagMaySpanTwoBlocks) {
  // The title tag starts 20 bytes before the end of the first 256 KiB block.
  std::string xml = "<Playlist displayName=\"Big\">\r\n";
  // Pads the text to exactly 20 bytes short of the block size. The opening <Title displayName=" is
  // itself 20 bytes long, so the block ends right after the quote and the value "Spanning" begins
  // in the next one. Changing the tag's start or the 20 moves the cut to another place.
  xml.append(kReadBufferSize - 20 - xml.size(), ' ');
  xml += crlf({
      R"(<Title displayName="Spanning" titleDuration="00:42:00:00">)",
      R"(<Clip src="file:///dvddisc/HVDVD_TS/FEATURE_1.MAP"/>)",
      R"(</Title>)",
      R"(</Playlist>)",
  });
  read(xml);
  // The padding between the tags does not show up in the memo; the title is indented by its depth
  // alone.
  EXPECT_EQ(window.memo[0], R"(  <Title displayName="Spanning" titleDuration="00:42:00:00">)");
  EXPECT_EQ(window.treeLines(), (Lines{"Info", "  Title: Big", "  Name: Spanning", "  Duration: 00:42:00:00", "Video",
                                       "Audio", "Subtitle", "Chapter"}));
  EXPECT_EQ(window.lines[1], "Filesize: " + std::to_string(xml.size()) + " bytes");
}

// Each byte of a Latin-1 text as one UTF-16 code unit, after the byte-order mark.
std::string utf16(std::string_view latin1, bool littleEndian) {
  // The byte-order mark is written in the same byte order as the units that follow it.
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : latin1) {
    // Latin-1 values equal the first 256 Unicode code points, so the high byte of a unit is zero
    // and the low byte is the character itself.
    const char units[] = {c, '\0'};
    // The length is passed explicitly because the second byte is zero, and a string built from the
    // bare pointer would stop there. The other branch lists the two bytes in swapped order.
    bytes += littleEndian ? std::string(units, 2) : std::string{units[1], units[0]};
  }
  return bytes;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
std::string replacedEverywhere(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The memo, the tree, the log and the labels are UTF-8 whatever the file's
// encoding: the same playlist as UTF-8, as Windows-1252 bytes and as UTF-16
// of either byte order reads the same.
TEST_F(ReadXpl, EveryEncodingOfAPlaylistReadsTheSame) {
  // The literal is split after the escape because a hexadecimal escape takes in all hex digits
  // that follow, and the "a" of "ais" is one. The pattern occurs twice in the playlist, in an
  // Audio and in a Subtitle tag, so both kinds of label are tested. The XML declaration still says
  // UTF-8 here, and the byte E7 followed by a letter is not valid UTF-8.
  const std::string latin1 = replacedEverywhere(kRetail, "\"French\" langcode=\"fr:00\"/>",
                                                "\"Fran\xE7"
                                                "ais\" langcode=\"fr:00\"/>");
  const std::string utf8 = replacedEverywhere(kRetail, "\"French\" langcode=\"fr:00\"/>",
                                              "\"Fran\xC3\xA7"
                                              "ais\" langcode=\"fr:00\"/>");
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"UTF-8", utf8},
      {"Windows-1252", latin1},
      {"UTF-16 little-endian", utf16(latin1, true)},
      {"UTF-16 big-endian", utf16(latin1, false)},
  };
  // This first reading supplies the expected values; the loop then reads the same UTF-8 bytes once
  // more along with the other encodings.
  read(utf8);
  const Lines memo = window.memo, tree = window.treeLines();
  const Lines found = foundLines();
  EXPECT_EQ(window.boxes[audioBox(1)].caption,
            "DD+.6ch.stream.01.Fran\xC3\xA7"
            "ais");
  for (const auto& file : files) {
    // Readings add to the log, and foundLines() counts from its beginning, so the lines of the
    // reading before have to go.
    window.lines.clear();
    read(file.bytes);
    EXPECT_EQ(window.memo, memo) << file.name;
    EXPECT_EQ(window.treeLines(), tree) << file.name;
    EXPECT_EQ(foundLines(), found) << file.name;
    EXPECT_EQ(window.boxes[audioBox(1)].caption,
              "DD+.6ch.stream.01.Fran\xC3\xA7"
              "ais")
        << file.name;
    EXPECT_EQ(window.boxes[audioBox(1)].hint,
              "DD+.6ch.stream.01.Fran\xC3\xA7"
              "ais")
        << file.name;
    EXPECT_EQ(window.boxes[subpictureBox(1)].caption,
              "2bitRLE.stream.01.Fran\xC3\xA7"
              "ais")
        << file.name;
  }
}

// The path is set by hand because read() would create the file. The box is enabled first so that
// the reset can be seen.
TEST_F(ReadXpl, AMissingFileIsAnErrorAfterTheBoxesAreReset) {
  window.setBoxEnabled(audioBox(0), true);
  window.setEditText(Edit::XplFile, path_);
  try {
    runReadXpl({state, window});
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // Just the path is looked for, so the rest of the message may change without breaking this
    // test.
    EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
  }
  EXPECT_FALSE(window.boxes[audioBox(0)].enabled);
  EXPECT_FALSE(window.buttonEnabled(Button::ReadXpl));
  // The error comes before the "Open" line is logged, while the boxes and the button have already
  // changed by then.
  EXPECT_TRUE(window.lines.empty());
}

}  // namespace
}  // namespace kx
