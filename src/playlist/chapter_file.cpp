/*
 * Turns chapter marks into Matroska XML or OGM text and writes the result to disk. The two
 * builders only return strings; writeChapterFile picks one by the path's extension and puts the
 * finished text in place through a replacement file.
 */
#include "playlist/chapter_file.h"

#include <cstdio>

#include "base/files.h"
#include "base/paths.h"
#include "base/time_text.h"

namespace kx {

namespace {

// Goes over the input once and appends to a separate string, so the ampersand of an entity just
// written is not escaped again.
std::string escapeXml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The OGM form is one line per key: a line break in a name would start a
// line of its own, read as another key.
std::string oneLine(std::string_view text) {
  std::string out(text);
  // Each character is replaced singly, so a CR LF pair becomes two spaces.
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

// Two digits at least: 1 gives "01", 100 stays "100". The buffer has room for the 20 digits of a
// 64-bit count.
std::string twoDigits(std::size_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "%02zu", n);
  return text;
}

}  // namespace

std::string matroskaChaptersXml(std::span<const ChapterMark> chapters) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n"
      "<Chapters>\n"
      "  <EditionEntry>\n";
  for (const auto& c : chapters) {
    xml += "    <ChapterAtom>\n";
    xml += "      <ChapterTimeStart>" + timeText(c.time, {.hourDigits = 2, .decimals = 9}) + "</ChapterTimeStart>\n";
    xml += "      <ChapterDisplay>\n";
    xml += "        <ChapterString>" + escapeXml(c.name) + "</ChapterString>\n";
    xml += "      </ChapterDisplay>\n";
    xml += "    </ChapterAtom>\n";
  }
  xml += "  </EditionEntry>\n</Chapters>\n";
  return xml;
}

std::string ogmChaptersText(std::span<const ChapterMark> chapters) {
  std::string text;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // Keys count from 1, so the first mark gives CHAPTER01 and CHAPTER01NAME.
    const std::string key = "CHAPTER" + twoDigits(i + 1);
    // To the nearest millisecond: a count of 1001/60000 s is 16.683 ms.
    text += key + "=" + timeText(chapters[i].time, {.hourDigits = 2, .decimals = 3}) + "\n";
    text += key + "NAME=" + oneLine(chapters[i].name) + "\n";
  }
  return text;
}

void writeChapterFile(const std::string& path, std::span<const ChapterMark> chapters) {
  // ".txt" in either case selects OGM; every other extension, or none, gets XML.
  const bool ogm = upperAscii(extensionPart(path)) == ".TXT";
  const std::string text = ogm ? ogmChaptersText(chapters) : matroskaChaptersXml(chapters);
  ReplacementFile replacement(path);
  OutputFile file;
  file.create(replacement.writtenPath());
  file.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  file.close();
  // Comes last, after the close: if creating, writing or closing throws, the commit is not
  // reached.
  replacement.commit();
}

}  // namespace kx
