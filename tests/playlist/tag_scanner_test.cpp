/*
 * Feeds XML to TagScanner one byte at a time and checks the line given for a finished tag, its
 * indentation, and the error thrown for malformed text. The layout tests go through tagLines,
 * which does not call finish(). The refusal test drives the scanner itself, because a cut-off file
 * can be noticed only when finish() follows the last byte.
 */
#include "playlist/tag_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kx {
namespace {

// tagLine() is read as soon as feed() returns true, before the next byte goes in. The input may
// leave elements open, since nothing here tells the scanner that it has ended.
std::vector<std::string> tagLines(std::string_view bytes) {
  TagScanner scanner;
  std::vector<std::string> lines;
  for (char c : bytes)
    if (scanner.feed(static_cast<std::uint8_t>(c))) lines.push_back(scanner.tagLine());
  return lines;
}

TEST(TagScanner, IndentsByNestingAndFoldsControlBytes) {
  const std::string_view xml =
      "<?xml version=\"1.0\"?>\r\n"
      "<!-- made by hand -->\r\n"
      "<Root a=\"1\">\r\n"
      "\t<Item\r\n\t\tname=\"x\"\r\n\t\tvalue=\"y\"/>\r\n"  // one tag over three lines
      "\t<Group>text > more\r\n"                            // a stray ">" in text ends a line
      "\t\t<Leaf  b=\"\xC3\xA9\"\t/>\r\n"                   // blanks kept, high bytes copied
      "\t\t<!-- note -->\r\n"
      "\t</Group>\r\n"
      "</Root>\r\n";
  // Each open element indents by two blanks. The CR, LF and two tabs before name fold into one
  // blank. The stray ">" gives a line of bare indentation, four blanks for Root and Group, without
  // the text before it.
  const std::vector<std::string> expected = {
      "<?xml version=\"1.0\"?>",
      "<!-- made by hand -->",
      "<Root a=\"1\">",
      "  <Item name=\"x\" value=\"y\"/>",
      "  <Group>",
      "    ",
      "    <Leaf  b=\"\xC3\xA9\" />",
      "    <!-- note -->",
      "  </Group>",
      "</Root>",
  };
  EXPECT_EQ(tagLines(xml), expected);
}

TEST(TagScanner, ControlByteAfterABlankAddsNothing) {
  // The first blank is copied and the CR, LF and tab behind it add nothing; the next real blank is
  // copied again, which makes two. The LF after the value follows no blank, so it becomes one.
  EXPECT_EQ(tagLines("<a \r\n\t b=\"1\"\n>"), std::vector<std::string>{"<a  b=\"1\" >"});
}

// Comments and instructions end at their own marks, a tag at the first ">"
// outside its values: neither is cut where a ">" stands inside.
TEST(TagScanner, AGreaterThanInsideACommentOrAValueEndsNothing) {
  EXPECT_EQ(
      tagLines("<r><!-- <a> > b --><b c=\"1 > 0\" d='\"'/><?pi a > b?></r>"),
      (std::vector<std::string>{"<r>", "  <!-- <a> > b -->", "  <b c=\"1 > 0\" d='\"'/>", "  <?pi a > b?>", "</r>"}));
}

// A playlist that is not well-formed XML is refused, naming the file, the
// line and what is wrong; a cut-off copy among them.
TEST(TagScanner, TextThatIsNotWellFormedIsRefusedWithItsLine) {
  const std::string head = "<?xml version=\"1.0\"?>\n<Playlist>\n <TitleSet>\n";
  const struct {
    std::string text;
    std::string error;  // empty: well-formed
  } cases[] = {
      {head + " </TitleSet>\n</Playlist>\n", ""},
      {head + "  <Title a='1' b = \"2\"/>\n </TitleSet>\n</Playlist>", ""},
      {head + "  <Title titleNumber=\"1\" displayN", "line 4: the file ends inside this tag"},
      {head + "  <Title titleNumber=\"1\">\n", "line 4: the file ends before <Title> is closed"},
      {head + "  <Title titleNumber=\"1\"\n  <Chapter/>", "line 5: a tag begins inside the tag begun at line 4"},
      {head + "  <Title displayName=\"A<B\"/>", "line 4: a tag begins inside the tag begun at line 4"},
      {head + "  <Title>\n </TitleSet>", "line 5: </TitleSet> closes <Title> of line 4"},
      {head + "  <Title titleNumber=1/>", "line 4: the attributes of <Title> are not name=\"value\" pairs"},
      {head + " </TitleSet>\n</Playlist>\n</Playlist>", "line 6: </Playlist> closes no element"},
      {head + " </TitleSet>\n</Playlist>\n<Playlist/>", "line 6: <Playlist> is a second root element"},
      {"<Playlist>< Title/></Playlist>", "line 1: \"< Title/>\" names no element"},
      {"<Playlist>\n<!-- open", "line 2: the file ends inside this tag"},
  };
  for (const auto& c : cases) {
    TagScanner scanner("VPLST000.XPL");
    std::string error;
    try {
      for (char b : c.text) scanner.feed(static_cast<std::uint8_t>(b));
      scanner.finish();
    } catch (const Error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error.empty() ? "" : "\"VPLST000.XPL\" is not well-formed XML: " + c.error) << c.text;
  }
}

TEST(TagScanner, UnclosedTagsStopIndentingAtTheLimit) {
  std::string xml;
  for (int i = 0; i < 70; ++i) xml += "<a>";
  const std::vector<std::string> lines = tagLines(xml);
  ASSERT_EQ(lines.size(), 70u);
  EXPECT_EQ(lines[3], "      <a>");
  EXPECT_EQ(lines[69], std::string(2 * TagScanner::kMaxIndentLevels, ' ') + "<a>");
}

}  // namespace
}  // namespace kx
