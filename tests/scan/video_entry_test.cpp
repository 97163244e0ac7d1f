#include "scan/video_entry.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kNotFound = ~std::size_t{0};

// The entry is found wherever it falls, split across runs or not, and the
// bytes of it that lay in runs before are handed back; a picture that
// begins before it in the same run is told.
TEST(VideoEntry, FindsTheEntryAcrossRuns) {
  const struct {
    const char* what;
    VideoType type;
    std::vector<Bytes> runs;
    std::size_t foundIn;  // the run that holds the entry's last byte, or kNotFound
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
      // H.264: the access unit of the first sequence parameter set, from
      // its delimiter when that comes just before.
      {"H.264 from the delimiter", VideoType::H264, {{0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x67}}, 0, 1, 0, false},
      {"after a whole picture",
       VideoType::H264,
       {{0, 0, 1, 0x09, 0x30, 0, 0, 1, 0x01, 0x9A, 7, 0, 0, 1, 0x09, 0x10, 0, 0, 1, 0x67}},
       0,
       11,
       0,
       true},
      {"a slice's tail is no picture",
       VideoType::H264,
       {{0x9A, 7, 0, 0, 1, 0x09, 0x10, 0, 0, 1, 0x27}},
       0,
       2,
       0,
       false},
      {"no delimiter", VideoType::H264, {{7, 7, 0, 0, 1, 0x67}}, 0, 2, 0, false},
      {"zero bytes after the delimiter",
       VideoType::H264,
       {{0, 0, 1, 0x09, 0x10, 0, 0, 0, 0, 0, 0, 0, 1, 0x67}},
       0,
       0,
       0,
       false},
      {"the delimiter in the run before", VideoType::H264, {{5, 0, 0, 1, 0x09}, {0x10, 0, 0, 1, 0x67}}, 1, 0, 4, false},
      {"split after the delimiter's 00 00", VideoType::H264, {{0, 0}, {1, 0x09, 0x10, 0, 0, 1, 0x67}}, 1, 0, 2, false},
      {"a picture's delimiter in the run before",
       VideoType::H264,
       {{0, 0, 1, 0x09, 0x30}, {0, 0, 1, 0x01, 0x9A, 0, 0, 1, 0x67}},
       1,
       5,
       0,
       false},
      {"the delimiter of a picture is no entry",
       VideoType::H264,
       {{0, 0, 1, 0x09, 0x30, 0, 0, 1, 0x41}},
       kNotFound,
       0,
       0,
       false},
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
      // The carried bytes are the ones the runs before ended with.
      Bytes before;
      for (std::size_t k = 0; k < i; ++k) before.insert(before.end(), c.runs[k].begin(), c.runs[k].end());
      const auto carried = entry.carried(found);
      EXPECT_EQ(Bytes(carried.begin(), carried.end()),
                Bytes(before.end() - static_cast<std::ptrdiff_t>(c.carried), before.end()));
    }
    EXPECT_EQ(entry.open(), c.foundIn != kNotFound);
  }
}

}  // namespace
}  // namespace kx
