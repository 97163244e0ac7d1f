/*
 * Runs two conversions to UTF-8 over tables of byte strings: decodeLegacyText, which rewrites a
 * string in place, and ByteOrderDecoder, which takes one byte at a time and returns the text that
 * byte completes. Input and expected text are spelled as byte escapes, so the encoding of this
 * source plays no part.
 */
#include "base/text_decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace kx {
namespace {

struct LegacyCase {
  const char* name;
  std::string bytes;
  std::string utf8;
};

TEST(DecodeLegacyText, ValidUtf8StaysOtherBytesReadAsWindows1252) {
  // A literal is split after a hex escape when the next letter is itself a hex digit: in one
  // piece, \xA7 would take in the "a" of "ais".
  const LegacyCase cases[] = {
      {"ASCII", "DD+.6ch.stream.00.English", "DD+.6ch.stream.00.English"},
      {"UTF-8 of two, three and four bytes",
       "Fran\xC3\xA7"
       "ais \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC",
       "Fran\xC3\xA7"
       "ais \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC"},
      {"Latin-1 letters",
       "Fran\xE7"
       "ais \xE9t\xE9",
       "Fran\xC3\xA7"
       "ais \xC3\xA9t\xC3\xA9"},
      {"Windows-1252 signs", "\x80 \x93quoted\x94 \x85", "\xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\xA6"},
      {"byte Windows-1252 leaves undefined",
       "a\x81"
       "b",
       "a\xC2\x81"
       "b"},
      {"lead byte before ASCII", "DD\xC3(", "DD\xC3\x83("},
      {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
      {"sequence cut off at the end", "x\xE2\x82", "x\xC3\xA2\xE2\x80\x9A"},
      {"mixed in one text", "\xC3\xA9 and \xE9", "\xC3\xA9 and \xC3\xA9"},
  };
  for (const LegacyCase& c : cases) {
    std::string text = c.bytes;
    decodeLegacyText(text);
    EXPECT_EQ(text, c.utf8) << c.name;
    // The first result is valid UTF-8 by now, so a second pass has to leave it alone, even C2 81,
    // made from the undefined byte 81.
    decodeLegacyText(text);
    EXPECT_EQ(text, c.utf8) << c.name << ": decoding twice changes nothing";
  }
}

struct FileCase {
  const char* name;
  std::string bytes;
  std::string utf8;
};

// There is no closing call, so a unit still incomplete after the last byte is lost: FF FE 78 00 79
// gives just "x".
std::string decodeFile(const std::string& bytes) {
  ByteOrderDecoder decoder;
  std::string out;
  for (const char b : bytes) out += decoder.feed(static_cast<std::uint8_t>(b));
  return out;
}

TEST(ByteOrderDecoder, Utf16ByItsMarkOtherFilesUnchanged) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes, where a plain literal would end at the first. In the
  // surrogate pair, 3D D8 00 DE are the units D83D and DE00, so U+1F600.
  const FileCase cases[] = {
      {"UTF-16 little-endian", "\xFF\xFE<\0a\0 \0\xE9\0>\0"s, "<a \xC3\xA9>"},
      {"UTF-16 big-endian", "\xFE\xFF\0<\0a\0 \0\xE9\0>"s, "<a \xC3\xA9>"},
      {"surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"high half without a low one",
       "\xFF\xFE\x3D\xD8"
       "a\0"s,
       "\xEF\xBF\xBD"
       "a"},
      {"two high halves, then a pair", "\xFF\xFE\x3D\xD8\x3D\xD8\x00\xDE"s, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"low half alone", "\xFF\xFE\x00\xDE"s, "\xEF\xBF\xBD"},
      {"odd last byte", "\xFF\xFEx\0y"s, "x"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF<a>"s, "\xEF\xBB\xBF<a>"},
      {"bytes", "<a b=\"\xE9\"/>"s, "<a b=\"\xE9\"/>"},
      {"0xFF without 0xFE", "\xFF<a>"s, "\xFF<a>"},
      {"0xFE 0xFE", "\xFE\xFE<"s, "\xFE\xFE<"},
      {"mark bytes later in a file", "<\xFF\xFE>"s, "<\xFF\xFE>"},
      {"empty", ""s, ""},
  };
  for (const FileCase& c : cases) EXPECT_EQ(decodeFile(c.bytes), c.utf8) << c.name;
}

}  // namespace
}  // namespace kx
