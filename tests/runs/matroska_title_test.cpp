#include "runs/matroska_title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx {
namespace {

constexpr std::int64_t kSecond = 1000000000;

class CollectedLog : public LogSink {
 public:
  void log(std::string_view text) override { lines += std::string(text) + "\n"; }
  std::string lines;
};

TitleClip clip(std::int64_t begin, std::int64_t end) {
  TitleClip c;
  c.titleBeginNs = begin;
  c.titleEndNs = end;
  return c;
}

std::string marks(const std::vector<ChapterMark>& chapters) {
  std::string text;
  for (const ChapterMark& c : chapters) text += c.name + "@" + std::to_string(c.nanoseconds) + " ";
  return text;
}

// Three clips on the title's clock, with a gap before the third: a chapter
// lies as far into the file's stretch of its clip as it lies into the clip,
// one in the gap at the start of the clip after it; chapters at or past
// the title's end, and in a clip left out of the file, are passed over.
TEST(TitleChapters, EachChapterLiesInItsClipsStretchOfTheFile) {
  DiscTitle title;
  title.number = 1;
  title.durationNs = 4 * kSecond;
  title.clips = {clip(0, kSecond), clip(kSecond, 2 * kSecond), clip(5 * kSecond / 2, 4 * kSecond)};
  title.clips[2].stem = "LAST";
  title.chapters = {{3 * kSecond, "in the third"}, {0, "start"}, {kSecond / 2, "half"},
                    {6 * kSecond / 5, "second"},    {9 * kSecond / 4, "gap"}, {4 * kSecond, "end"}};
  const struct {
    const char* what;
    std::vector<std::int64_t> starts;  // of each clip's first picture in the file; -1: left out
    std::string chapters, log;
  } cases[] = {
      {"every clip in the file",
       {0, 1004000000, 1980000000},
       "start@0 half@500000000 second@1204000000 gap@1980000000 in the third@2480000000 ",
       "Chapter \"end\" at 0:00:04.000 passed over: it is not before the title's end\n"},
      {"the third clip left out",
       {0, kSecond, -1},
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

}  // namespace
}  // namespace kx
