/*
 * Pins the exact text of the JSON helpers and the writer, so any change in spacing, escaping or
 * comma placement shows up here.
 */
#include "base/json_text.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(JsonText, QuotesBackslashesAndControlCharactersAreEscapedUtf8StaysAsItIs) {
  EXPECT_EQ(jsonString("a\tb\x01\"\\ \xC3\xA9"), "\"a\\u0009b\\u0001\\\"\\\\ \xC3\xA9\"");
  // Even an empty array spans two lines and ends in a newline.
  EXPECT_EQ(jsonStringArray({}), "[\n]\n");
}

TEST(JsonText, TheWriterSeparatesMembersAndElementsWhereverItStands) {
  JsonWriter j;
  j.open('{');
  j.member("name", std::string_view("a\"b"));
  j.key("list");
  j.open('[');
  j.value(std::int64_t{-1});
  j.open('{');
  j.close('}');
  j.null();
  j.close(']');
  j.member("done", true);
  j.close('}');
  EXPECT_EQ(j.take(), R"({"name":"a\"b","list":[-1,{},null],"done":true})");
}

TEST(JsonText, StringsNumbersAndFlagsEachKeepTheirOwnKind) {
  // A string literal would convert to bool before it converts to a string.
  JsonWriter j;
  j.open('{');
  j.member("name", "Feature");
  j.member("text", std::string("a"));
  j.member("count", 3);
  j.member("empty", false);
  j.close('}');
  EXPECT_EQ(j.take(), R"({"name":"Feature","text":"a","count":3,"empty":false})");
}

}  // namespace
}  // namespace kx
