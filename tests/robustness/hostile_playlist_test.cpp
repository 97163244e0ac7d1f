// Playlists no disc would carry: one huge tag, nesting ten thousand levels
// deep, values whose quotes never close, bytes that are not UTF-8. Read XPL
// finishes in time and gives the documented lines, tree and boxes, or
// refuses a file that is not well-formed XML; what it labels never leads a
// Demux output out of its folder.
#include "playlist/playlist_reader.h"
#include "robustness_support.h"
#include "runs/demux_run.h"
#include "scan/read_evo_run.h"

namespace kx::test {
namespace {

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::size_t leadingBlanks(const std::string& line) { return std::min(line.find_first_not_of(' '), line.size()); }

const std::vector<std::string> kNoTree;

TEST(HostilePlaylist, ReadXplFinishesWithTheDocumentedResult) {
  const std::string mib(1048576, 'p');
  const std::string hugeTag = "<Playlist displayName=\"" + mib + "\">";
  const std::string hugeTitle =
      "<Title displayName=\"Long\" titleDuration=\"1:00\" filler=\"" + mib + "\" src=\"movie.EVO\">";
  const std::string deepTitle = "<Title displayName=\"Bottom\" titleDuration=\"2:00\" src=\"movie.EVO\"/>";
  const auto nested = [&](std::size_t levels) {
    return "<Playlist displayName=\"Deep\">" + repeat("<a>", levels) + deepTitle + repeat("</a>", levels) +
           "</Playlist>";
  };
  const std::vector<std::string> deepTree{"Info",  "  Title: Deep", "  Name: Bottom", "  Duration: 2:00",
                                          "Video", "Audio",         "Subtitle",       "Chapter"};
  const struct {
    const char* what;
    std::string content;
    std::string error;      // after "PATH is not well-formed XML: "; empty: the reading ends normally
    std::size_t memoLines;  // a failed reading leaves the memo hidden and empty
    std::string firstLine, lastLine;
    std::vector<std::string> tree;
  } cases[] = {
      {"a playlist that is one 1 MiB tag", hugeTag, "line 1: the file ends before <Playlist> is closed", 0, "", "",
       kNoTree},
      {"a 1 MiB title tag naming the source",
       "<Playlist displayName=\"Big\">\n" + hugeTitle + "\n</Title>\n</Playlist>\n",
       "",
       2,
       "  " + hugeTitle,
       "  </Title>",
       {"Info", "  Title: Big", "  Name: Long", "  Duration: 1:00", "Video", "Audio", "Subtitle", "Chapter"}},
      // The indentation stops growing at 64 levels; the cut keeps the title
      // tag (line n + 1) and everything below it.
      {"nesting 10,000 levels deep", nested(10000), "", 10002, std::string(128, ' ') + deepTitle, "</Playlist>",
       deepTree},
      // 1.4 MB: cutting 200,000 lines one by one from the top took minutes.
      {"nesting 200,000 levels deep", nested(200000), "", 200002, std::string(128, ' ') + deepTitle, "</Playlist>",
       deepTree},
      // A value without its closing quote runs into the next tag.
      {"values whose quotes never close",
       "<Playlist displayName=\"Movie>\n<Title displayName=\"T src=\"movie.EVO\" titleDuration=\"2\">\n</Title>",
       "line 2: a tag begins inside the tag begun at line 1", 0, "", "", kNoTree},
      {"an item index whose quote never closes",
       "<Playlist>\n<AudioAttributeItem index=\"1>\n<Title src=\"movie.EVO\">",
       "line 3: a tag begins inside the tag begun at line 2", 0, "", "", kNoTree},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Watchdog watchdog(c.what, std::chrono::seconds(30));
    ScratchDir dir;
    Session s;
    s.chooseSource(dir.at("movie.EVO"));
    const std::string playlist = dir.write("VPLST000.XPL", bytesOf(c.content));
    s.choosePlaylist(playlist);
    const std::size_t descriptors = openDescriptors();

    EXPECT_EQ(errorOf([&] { runReadXpl(s.ctx); }),
              c.error.empty() ? "" : "\"" + playlist + "\" is not well-formed XML: " + c.error);

    ASSERT_EQ(s.window.memo.size(), c.memoLines);
    if (c.memoLines > 0) {
      EXPECT_TRUE(s.window.memo.front() == c.firstLine);
      EXPECT_TRUE(s.window.memo.back() == c.lastLine);
    }
    for (const auto& line : s.window.memo) EXPECT_LE(leadingBlanks(line), 128u);
    EXPECT_EQ(s.window.treeLines(), c.tree);
    EXPECT_EQ(s.window.memoVisible, c.error.empty());
    EXPECT_EQ(s.window.buttonEnabled(Button::ReadXpl), c.error.empty());
    EXPECT_FALSE(s.state.source.isOpen());
    EXPECT_EQ(openDescriptors(), descriptors);
  }
}

// Bytes that are not UTF-8 are read as Windows-1252; a label with such bytes
// and with path separators names a Demux output that still lies in its folder.
TEST(HostilePlaylist, LabelsWithForeignBytesKeepDemuxOutputsInTheirFolder) {
  ScratchDir dir;
  const MuxedSource media(20000, 6000);
  const std::string source = dir.write("movie.EVO", media.bytes);
  const std::string playlist =
      "<Playlist displayName=\"\xFF\xFE\">\n"
      "<VideoAttributeItem index=\"1\" codec=\"VC\xFF\x31\"/>\n"
      "<AudioAttributeItem index=\"1\" codec=\"DD\xC3\x28\"/>\n"
      "<Title displayName=\"\xE9t\xE9\" titleDuration=\"0\" src=\"movie.EVO\">\n"
      "<Video track=\"1\" mediaAttr=\"1\"/>\n"
      "<Audio streamNumber=\"1\" mediaAttr=\"1\" description=\"\x80/../..\\\xFF\"/>\n"
      "</Title>\n</Playlist>\n";
  fs::create_directories(dir.at("out"));
  Session s;
  s.chooseSource(source);
  runReadEvo(s.ctx);
  s.choosePlaylist(dir.write("VPLST000.XPL", bytesOf(playlist)));
  {
    const Watchdog watchdog("Read XPL", std::chrono::seconds(30));
    runReadXpl(s.ctx);
  }
  EXPECT_EQ(
      s.window.treeLines(),
      (std::vector<std::string>{"Info", "  Title: \xC3\xBF\xC3\xBE", "  Name: \xC3\xA9t\xC3\xA9", "  Duration: 0",
                                "Video", "  VC\xC3\xBF\x31.stream.0", "Audio",
                                "  DD\xC3\x83\x28.stream.00.\xE2\x82\xAC/../..\\\xC3\xBF", "Subtitle", "Chapter"}));

  s.window.setEditText(Edit::Workdir, dir.at("out"));
  runDemux(s.ctx);
  const std::string videoName = "movie.VC\xC3\xBF\x31.stream.0.mpv",
                    audioName = "movie.DD\xC3\x83\x28.stream.00.\xE2\x82\xAC_.._.._\xC3\xBF.mpa";
  EXPECT_EQ(dir.names("out"), (std::vector<std::string>{audioName, videoName}));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"VPLST000.XPL", "movie.EVO", "out"}));
  EXPECT_EQ(readBytes(dir.at("out/" + videoName)), media.video);
  EXPECT_EQ(readBytes(dir.at("out/" + audioName)), media.audio);
}

}  // namespace
}  // namespace kx::test
