#include "base/json_text.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(JsonText, QuotesBackslashesAndControlCharactersAreEscapedUtf8StaysAsItIs) {
  EXPECT_EQ(jsonString("a\tb\x01\"\\ \xC3\xA9"), "\"a\\u0009b\\u0001\\\"\\\\ \xC3\xA9\"");
  EXPECT_EQ(jsonStringArray({}), "[\n]\n");
}

}  // namespace
}  // namespace kx
