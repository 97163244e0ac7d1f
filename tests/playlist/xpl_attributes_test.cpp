#include "playlist/xpl_attributes.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace kx {
namespace {

TEST(XplAttr, TakesTheQuotedTextAfterTheFirstMentionOfTheName) {
  const auto quoted = [](const std::string& value) { return "<a n=\"" + value + "\">"; };
  const auto repeated = [](std::string_view character, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += character;
    return text;
  };
  const std::string v252 = repeated("v", 252), e252 = repeated("\xC3\xA9", 252);
  const struct {
    std::string tag;
    const char* name;
    std::string expected;  // "keep" when the tag lacks the name
  } cases[] = {
      {R"(<Audio streamNumber="1" description="English"/>)", "description", "English"},
      {R"(<Title DISPLAYNAME="Feature">)", "displayName", "Feature"},
      {R"(<Title titleDuration="00:10:00:00">)", "displayName", "keep"},
      {R"(<Audio description=""/>)", "description", ""},
      // A longer name holding the wanted one is found first.
      {R"(<Title displayNameShort="S" displayName="Long">)", "displayName", "S"},
      // The name inside an earlier value: the text after it is taken apart.
      {R"(<a d="k=1" k="2">)", "k", " k="},
      {R"(<a codec"VC-1">)", "codec", "VC-1"},      // no equals sign
      {R"(<a codec=VC-1>)", "codec", ""},           // no quotes at all
      {R"(<a codec="VC-1>)", "codec", ""},          // no closing quote
      {R"(<a codec='VC-1' x="y">)", "codec", "y"},  // only double quotes delimit
      // The closing quote must lie within the 255 characters after the name;
      // a character of two bytes counts once.
      {quoted(v252), "n", v252},
      {quoted(v252 + "v"), "n", ""},
      {quoted(e252), "n", e252},
      {quoted(e252 + "\xC3\xA9"), "n", ""},
  };
  for (const auto& c : cases) {
    std::string out = "keep";
    XPLattr(c.tag, c.name, out);
    EXPECT_EQ(out, c.expected) << c.tag;
  }
}

TEST(XplAttrInt, GivesZeroForAnythingThatIsNotAnInteger) {
  const struct {
    const char* value;
    std::int32_t expected;
  } cases[] = {
      {"12", 12},
      {"  12", 12},
      {"+7", 7},
      {"-7", -7},
      {"$1F", 31},
      {"x1f", 31},
      {"0x10", 16},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},
      {"$80000000", 0},
      {"", 0},
      {"12 ", 0},
      {"1.5", 0},
      {"abc", 0},
      {"$", 0},
      {"-", 0},
      {"0x", 0},
      {"1e3", 0},
  };
  for (const auto& c : cases) {
    const std::string tag = std::string("<Audio streamNumber=\"") + c.value + "\"/>";
    EXPECT_EQ(XPLattrInt(tag, "streamNumber"), c.expected) << c.value;
  }
  EXPECT_EQ(XPLattrInt("<Audio/>", "streamNumber"), 0);
}

TEST(StrictXplInt, NamesTheOffendingText) {
  EXPECT_EQ(strictXplInt(" 3"), 3);
  EXPECT_EQ(strictXplInt("$A"), 10);
  for (const char* text : {"one", "", "3 "}) {
    try {
      strictXplInt(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace kx
