#include "reports/picture_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx {
namespace {

// A picture in stream order: its type ('I', 'P', 'B'; VC-1 also 'b' for
// BI and 'S' for skipped), MPEG-2's temporal_reference, and whether the
// packet it begins in carries a stamp.
struct Picture {
  char type;
  int temporalReference;
  bool stamped;
};

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& to, std::initializer_list<std::uint8_t> bytes) { to.insert(to.end(), bytes); }

// 352x240 MPEG-2 at `rateCode` (1: 23.976, 3: 25, 4: 29.97, 7: 59.94), a
// group header before each I picture, and slice bytes after each picture.
Bytes mpeg2Picture(const Picture& p, bool first, int rateCode) {
  Bytes bytes;
  if (p.type == 'I') {
    if (first) append(bytes, {0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, static_cast<std::uint8_t>(0x20 | rateCode), 0xFF, 0xFF});
    append(bytes, {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00});
  }
  const int type = p.type == 'I' ? 1 : p.type == 'P' ? 2 : 3;
  append(bytes, {0, 0, 1, 0x00, static_cast<std::uint8_t>(p.temporalReference >> 2),
                 static_cast<std::uint8_t>((p.temporalReference & 3) << 6 | type << 3), 0xFF, 0xF8});
  append(bytes, {0, 0, 1, 0x01, 0x12, 0x00, 0x00, 0x34, 0x56, 0x00, 0x00, 0x00, 0x02});
  return bytes;
}

// Progressive advanced-profile VC-1, 1920x1080 at 24000/1001 (FRAMERATENR
// 1, FRAMERATEDR 2); a sequence header and an entry point before the
// first picture.
Bytes vc1Picture(const Picture& p, bool first) {
  Bytes bytes;
  if (first) {
    // PROFILE 3, LEVEL 3, COLORDIFF 1, ..., MAX_CODED 959x539, INTERLACE 0,
    // DISPLAY_EXT 1, display 1919x1079, ASPECT_RATIO_FLAG 0, FRAMERATE_FLAG 1,
    // FRAMERATEIND 0, NR 1, DR 2.
    append(bytes, {0, 0, 1, 0x0F, 0xDB, 0xFE, 0x3B, 0xF2, 0x1B, 0x0A, 0x3B, 0xF8, 0x86, 0xE8, 0x04, 0x88});
    append(bytes, {0, 0, 1, 0x0E, 0x48, 0x00, 0x00, 0x80});
  }
  const std::uint8_t ptype = p.type == 'P'   ? 0x00
                             : p.type == 'B' ? 0x80
                             : p.type == 'I' ? 0xC0
                             : p.type == 'b' ? 0xE0
                                             : 0xF0;
  append(bytes, {0, 0, 1, 0x0D, static_cast<std::uint8_t>(ptype | 0x05), 0x44, 0x00, 0x00, 0x00, 0x03});
  return bytes;
}

struct Clocked {
  StreamTiming::Pictures shown;
  std::int64_t pictures;
};

// Feeds the pictures in pieces of `piece` bytes; a stamped picture's stamp
// is the time it is shown, `frame` ticks (90 kHz, rounded) per frame
// after `base`.
Clocked clock(VideoType type, const std::vector<Picture>& pictures, std::vector<int> shownAt, MediaTime frame,
              std::size_t piece, int rateCode = 4) {
  constexpr std::uint64_t kBase = 900000;
  PictureClock clock(type);
  std::optional<std::uint64_t> firstPts;
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const Picture& p = pictures[k];
    const Bytes bytes = type == VideoType::Mpeg2 ? mpeg2Picture(p, k == 0, rateCode) : vc1Picture(p, k == 0);
    if (p.stamped) {
      const std::uint64_t pts = kBase + static_cast<std::uint64_t>((frame * shownAt[k]).ticks());
      if (!firstPts) firstPts = pts;
      clock.stamp(pts);
    }
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      clock.feed(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
  }
  return {clock.shown(firstPts.value_or(kBase)), clock.frames()};
}

// Where the earliest picture shown lies before the first stamp, and how
// many frames the stream lasts; each case fed whole, in pieces of one byte
// and of five (so headers cross pieces).
TEST(PictureClock, PlacesPicturesWithoutStampsByTheirOrder) {
  const MediaTime ntsc = MediaTime::fromPeriods(1, 1001, 30000);
  const MediaTime film = MediaTime::fromPeriods(1, 1001, 24000);
  const struct {
    const char* what;
    VideoType type;
    std::vector<Picture> pictures;
    std::vector<int> shownAt;  // in display order, from the earliest picture
    int rateCode;
    MediaTime frame;
    std::int64_t frames;
  } cases[] = {
      {"an open group whose I picture alone is stamped",
       VideoType::Mpeg2,
       {{'I', 2, true}, {'B', 0, false}, {'B', 1, false}, {'P', 5, false}, {'B', 3, false}, {'B', 4, false}},
       {2, 0, 1, 5, 3, 4},
       4,
       ntsc,
       6},
      {"every picture stamped",
       VideoType::Mpeg2,
       {{'I', 2, true}, {'B', 0, true}, {'B', 1, true}, {'P', 5, true}, {'B', 3, true}, {'B', 4, true}},
       {2, 0, 1, 5, 3, 4},
       4,
       ntsc,
       6},
      {"a closed group, only its second P picture stamped, at 23.976",
       VideoType::Mpeg2,
       {{'I', 0, false}, {'P', 3, false}, {'B', 1, false}, {'B', 2, false}, {'P', 6, true}, {'B', 4, false}},
       {0, 3, 1, 2, 6, 4},
       1,
       film,
       7},
      {"the second group stamped, the first not",
       VideoType::Mpeg2,
       {{'I', 0, false}, {'P', 1, false}, {'P', 2, false}, {'I', 1, true}, {'B', 0, false}, {'P', 2, false}},
       {0, 1, 2, 4, 3, 5},
       7,
       MediaTime::fromPeriods(1, 1001, 60000),
       6},
      {"VC-1: B pictures after the entry's I picture, which alone is stamped",
       VideoType::Vc1,
       {{'I', 0, true},
        {'B', 0, false},
        {'B', 0, false},
        {'P', 0, false},
        {'b', 0, false},
        {'B', 0, false},
        {'S', 0, false}},
       {2, 0, 1, 5, 3, 4, 6},
       0,
       film,
       7},
      {"VC-1: a closed entry, every picture stamped",
       VideoType::Vc1,
       {{'I', 0, true}, {'P', 0, true}, {'B', 0, true}, {'B', 0, true}, {'P', 0, true}, {'B', 0, true}},
       {0, 3, 1, 2, 5, 4},
       0,
       film,
       6},
  };
  for (const auto& c : cases)
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
      const Clocked got = clock(c.type, c.pictures, c.shownAt, c.frame, piece, c.rateCode);
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      ASSERT_TRUE(got.shown.known);
      // Stamps are whole ticks: the first stamp's own rounding is all the error.
      int firstStamped = 0;
      while (!c.pictures[static_cast<std::size_t>(firstStamped)].stamped) ++firstStamped;
      const MediaTime first =
          MediaTime::fromTicks((c.frame * c.shownAt[static_cast<std::size_t>(firstStamped)]).ticks());
      EXPECT_NEAR(static_cast<double>((got.shown.start + first).units()), 0.0, 150.0) << got.shown.start.units();
      EXPECT_EQ((got.shown.end - got.shown.start).units(), (c.frame * c.frames).units());
      EXPECT_EQ(got.pictures, c.frames);
    }
}

// An MPEG-2 picture with its coding extension: how it is shown.
struct Shown {
  char type;
  int temporalReference;
  bool stamped;
  int structure = 3;  // 1, 2: a top or bottom field; 3: a frame
  bool topFieldFirst = false, repeatFirstField = false;
};

Bytes mpeg2ExtendedPicture(const Shown& p, bool first, bool progressiveSequence) {
  Bytes bytes;
  if (first) {
    append(bytes, {0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x24, 0xFF, 0xFF});  // 29.97
    append(bytes,
           {0, 0, 1, 0xB5, 0x14, static_cast<std::uint8_t>(progressiveSequence ? 0x8A : 0x82), 0x00, 0x01, 0x00, 0x00});
  }
  if (p.type == 'I' && p.structure != 2) append(bytes, {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00});
  const int type = p.type == 'I' ? 1 : p.type == 'P' ? 2 : 3;
  append(bytes, {0, 0, 1, 0x00, static_cast<std::uint8_t>(p.temporalReference >> 2),
                 static_cast<std::uint8_t>((p.temporalReference & 3) << 6 | type << 3), 0xFF, 0xF8});
  append(bytes, {0, 0, 1, 0xB5, 0x8F, 0xFF, static_cast<std::uint8_t>(0xF0 | p.structure),
                 static_cast<std::uint8_t>((p.topFieldFirst ? 0x80 : 0) | (p.repeatFirstField ? 0x02 : 0)), 0x80});
  append(bytes, {0, 0, 1, 0x01, 0x12, 0x00, 0x00, 0x34, 0x56, 0x00, 0x00, 0x00, 0x02});
  return bytes;
}

// Each picture is shown for the fields its coding extension gives it, as
// mkvmerge times it: soft pulldown's repeated field, a progressive
// sequence's repeated frame, field pictures; where the first stamped
// picture lies after an open group's leading pictures follows.
TEST(PictureClock, Mpeg2PicturesLastTheFieldsTheirExtensionGives) {
  const MediaTime field = MediaTime::fromPeriods(1, 1001, 60000);
  const struct {
    const char* what;
    bool progressiveSequence;
    std::vector<Shown> pictures;
    std::int64_t fieldsBeforeStamp, fields;
  } cases[] = {
      {"soft pulldown, 3:2",
       false,
       {{'I', 0, true, 3, true, true},
        {'P', 3, false, 3, false, true},
        {'B', 1, false, 3, false, false},
        {'B', 2, false, 3, true, false}},
       0,
       10},
      {"an open group's leading pictures with a repeated field",
       false,
       {{'I', 2, true}, {'B', 0, false, 3, true, true}, {'B', 1, false}},
       5,
       7},
      {"a progressive sequence's repeated frames",
       true,
       {{'I', 0, true, 3, false, true}, {'P', 2, false, 3, true, true}, {'B', 1, false}},
       0,
       12},
      {"field pictures, two to a frame",
       false,
       {{'I', 0, true, 1}, {'I', 0, false, 2}, {'P', 1, false, 1}, {'P', 1, false, 2}},
       0,
       4},
  };
  constexpr std::uint64_t kBase = 900000;
  for (const auto& c : cases)
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      PictureClock clock(VideoType::Mpeg2);
      for (std::size_t k = 0; k < c.pictures.size(); ++k) {
        if (c.pictures[k].stamped) clock.stamp(kBase);
        const Bytes bytes = mpeg2ExtendedPicture(c.pictures[k], k == 0, c.progressiveSequence);
        for (std::size_t at = 0; at < bytes.size(); at += piece)
          clock.feed(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
      }
      const StreamTiming::Pictures shown = clock.shown(kBase);
      ASSERT_TRUE(shown.known);
      EXPECT_EQ(shown.start.units(), -(field * c.fieldsBeforeStamp).units());
      EXPECT_EQ((shown.end - shown.start).units(), (field * c.fields).units());
      EXPECT_EQ(clock.frames(), c.fields / 2);
    }
}

// Without a frame rate, or without a stamp, the pictures can not say.
TEST(PictureClock, SaysNothingWithoutARateOrAStamp) {
  const MediaTime ntsc = MediaTime::fromPeriods(1, 1001, 30000);
  EXPECT_FALSE(clock(VideoType::Mpeg2, {{'I', 0, false}, {'P', 1, false}}, {0, 1}, ntsc, 4096).shown.known);
  EXPECT_FALSE(clock(VideoType::Mpeg2, {{'I', 0, true}, {'P', 1, true}}, {0, 1}, ntsc, 4096, 0).shown.known);
}

}  // namespace
}  // namespace kx
