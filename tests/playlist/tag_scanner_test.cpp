#include "playlist/tag_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kx {
namespace {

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
      "\t<Group>text > more\r\n"                         // a stray ">" in text ends a line
      "\t\t<Leaf  b=\"\xC3\xA9\"\t/>\r\n"                // blanks kept, high bytes copied
      "\t\t<!-- note -->\r\n"
      "\t</Group>\r\n"
      "</Root>\r\n";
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
  EXPECT_EQ(tagLines("<a \r\n\t b=\"1\"\n>"), std::vector<std::string>{"<a  b=\"1\" >"});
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
