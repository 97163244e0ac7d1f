#include "scan/video_entry.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The entry is found wherever its start code falls, split across runs or
// not; a picture before it in the same run is told, and once open the
// stream stays open.
TEST(VideoEntry, FindsTheFirstSequenceHeaderAcrossRuns) {
  const struct {
    const char* what;
    VideoType type;
    std::vector<Bytes> runs;
    std::size_t foundIn;  // the run that holds the entry's last byte
    std::size_t offset, carried;
    bool pictureBefore;
  } cases[] = {
      {"MPEG-2 at the start", VideoType::Mpeg2, {{0, 0, 1, 0xB3, 9}}, 0, 0, 0, false},
      {"after a picture", VideoType::Mpeg2, {{0, 0, 1, 0x00, 7, 0, 0, 1, 0xB3}}, 0, 5, 0, true},
      {"a picture in an earlier run", VideoType::Mpeg2, {{0, 0, 1, 0x00, 7}, {5, 0, 0, 1, 0xB3}}, 1, 1, 0, false},
      {"split after 00 00", VideoType::Mpeg2, {{4, 0, 0}, {1, 0xB3, 8}}, 1, 0, 2, false},
      {"split after 00 00 01", VideoType::Mpeg2, {{0, 0, 1}, {0xB3}}, 1, 0, 3, false},
      {"VC-1 after a frame", VideoType::Vc1, {{0, 0, 1, 0x0D, 0, 0, 1, 0x0F}}, 0, 4, 0, true},
      {"VC-1 does not take MPEG-2's", VideoType::Vc1, {{0, 0, 1, 0xB3}, {0, 0, 1, 0x0F}}, 1, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VideoEntry entry;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      const VideoEntry::Found found = entry.find(c.runs[i], c.type);
      ASSERT_EQ(found.found, i == c.foundIn);
      if (!found.found) continue;
      EXPECT_EQ(found.offset, c.offset);
      EXPECT_EQ(found.carried, c.carried);
      EXPECT_EQ(found.pictureBefore, c.pictureBefore);
      EXPECT_EQ(VideoEntry::startCode(c.type).back(), c.type == VideoType::Vc1 ? 0x0F : 0xB3);
    }
    EXPECT_TRUE(entry.open());
  }
  EXPECT_FALSE(VideoEntry::needed(VideoType::H264));
}

}  // namespace
}  // namespace kx
