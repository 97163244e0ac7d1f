#include "subtitles/unit_assembler.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/subpicture_encoder.h"
#include "subtitles/sp_records.h"

namespace kx {
namespace {

using fixtures::Bytes;

struct Collected : UnitSink {
  void unit(std::span<const std::uint8_t> bytes, std::int64_t pts) override {
    units.emplace_back(bytes.begin(), bytes.end());
    stamps.push_back(pts);
  }
  void skipped(std::int64_t pts, std::string_view reason) override {
    why.push_back(std::to_string(pts) + ": " + std::string(reason));
  }
  std::vector<Bytes> units;
  std::vector<std::int64_t> stamps;
  std::vector<std::string> why;
};

Bytes unitOf(std::uint16_t width, std::uint16_t height, bool hd = true) {
  fixtures::UnitPicture p = fixtures::greyPicture(width, height);
  p.hdLayout = hd;
  return fixtures::encodeUnit(p);
}

Bytes largeUnit() {
  fixtures::UnitPicture p = fixtures::greyPicture(1000, 200);
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  return fixtures::encodeUnit(p);
}

TEST(UnitAssembler, UnitOver64KiBInManyPacketsIsOneUnit) {
  const Bytes unit = largeUnit();
  ASSERT_GT(unit.size(), 65536u);
  Collected got;
  UnitAssembler a(got);
  for (std::size_t at = 0; at < unit.size(); at += 2000)
    a.push(std::span(unit).subspan(at, std::min<std::size_t>(2000, unit.size() - at)),
           at == 0 ? std::optional<std::int64_t>(90000) : std::nullopt);
  a.finish();
  ASSERT_EQ(got.units.size(), 1u);
  EXPECT_EQ(got.units[0], unit);
  EXPECT_EQ(got.stamps[0], 90000);
  EXPECT_TRUE(got.why.empty());
}

// The time stamp in force where a unit begins is the unit's: one that falls
// inside a unit belongs to the units that begin after it.
TEST(UnitAssembler, StampInsideAUnitGoesToTheNextOne) {
  const Bytes a1 = unitOf(40, 6), a2 = unitOf(30, 4, false), a3 = unitOf(20, 2);
  const Bytes both = fixtures::joined({a2, a3});
  Collected got;
  UnitAssembler a(got);
  a.push(std::span(a1).first(100), 1000);
  a.push(std::span(a1).subspan(100), 5000);  // a PES with a PTS in the middle of a1
  a.push(both);                              // a2 and a3 in one packet, no PTS of their own
  a.push({}, 9000);
  a.push(a1);
  a.finish();
  ASSERT_EQ(got.units.size(), 4u);
  EXPECT_EQ(got.units[0], a1);
  EXPECT_EQ(got.units[1], a2);
  EXPECT_EQ(got.units[2], a3);
  EXPECT_EQ(got.stamps, (std::vector<std::int64_t>{1000, 5000, 5000, 9000}));
}

TEST(UnitAssembler, NoiseAndCutUnitsArePassedOverToTheNextStamp) {
  const Bytes u = unitOf(40, 6);
  Collected got;
  UnitAssembler a(got);
  a.push(std::span(u).subspan(50));            // before any time stamp: nothing to place it at
  a.push(Bytes{0x00, 0x03, 0xAA, 0xBB}, 100);  // a size of 3 can not be a unit
  a.push(u);                                   // still waiting for a stamp
  a.push(Bytes{0, 0, 0xFF, 0, 0, 0}, 200);     // 4 GiB
  a.push(u, 300);
  a.push(std::span(u).first(20), 400);
  a.finish();
  ASSERT_EQ(got.units.size(), 1u);
  EXPECT_EQ(got.stamps[0], 300);
  EXPECT_EQ(got.why, (std::vector<std::string>{"100: its size field can not be a unit's",
                                               "200: its size field can not be a unit's",
                                               "400: the stream ends inside the unit"}));
}

// A packet lost inside a large unit: its size would swallow the units after
// it. The next stamped packet that opens a unit ends it.
TEST(UnitAssembler, UnitShortOfAPacketIsCutByTheNextUnit) {
  const Bytes big = largeUnit(), small = unitOf(40, 6), classic = unitOf(30, 4, false);
  Collected got;
  UnitAssembler a(got);
  a.push(std::span(big).first(2000), 1000);
  a.push(std::span(big).subspan(4000));  // the packet from 2000 on is lost
  a.push(small, 5000);
  a.push(classic, 6000);
  a.push(big, 7000);
  a.finish();
  ASSERT_EQ(got.units.size(), 3u);
  EXPECT_EQ(got.units[0], small);
  EXPECT_EQ(got.units[1], classic);
  EXPECT_EQ(got.units[2], big);
  EXPECT_EQ(got.stamps, (std::vector<std::int64_t>{5000, 6000, 7000}));
  EXPECT_EQ(got.why, (std::vector<std::string>{"1000: it is cut off by the next unit"}));
}

// ---- "SP" record files ----

// Bytes of a unit that look like a record header ("SP", four bytes, four
// zero bytes) are the unit's: no unit header follows them.
TEST(SpRecordReader, FindsUnitsWhateverThePiecesAndHeaderLikeBytes) {
  const Bytes a1 = largeUnit(), a2 = unitOf(33, 7, false);
  fixtures::UnitPicture p = fixtures::greyPicture(12, 2);
  p.colours[10] = {'S', 'P', 'S'};
  p.colours[11] = {'P', 1, 2};
  p.colours[12] = {0, 0, 0};
  p.colours[13] = {0, 0, 0};
  p.colours[20] = {'S', 'P', 0x12};
  p.colours[21] = {0x34, 0x56, 0x78};
  p.colours[22] = {0, 0, 0};
  p.colours[23] = {0, 5, 5};
  const Bytes a3 = fixtures::encodeUnit(p);
  const std::vector<fixtures::TimedUnit> units{{1000, a1}, {1500, a2}, {3000, a3}, {4000, a2}};
  const Bytes file = fixtures::spRecords(units);

  for (std::size_t piece : {file.size(), std::size_t{4096}, std::size_t{7}, std::size_t{1}}) {
    SCOPED_TRACE(piece);
    Collected got;
    UnitAssembler assembler(got);
    SpRecordReader reader(assembler);
    for (std::size_t at = 0; at < file.size(); at += piece)
      reader.push(std::span(file).subspan(at, std::min(piece, file.size() - at)));
    reader.finish();
    EXPECT_EQ(reader.records(), 4u);
    ASSERT_EQ(got.units.size(), 4u);
    EXPECT_EQ(got.units[0], a1);
    EXPECT_EQ(got.units[1], a2);
    EXPECT_EQ(got.units[2], a3);
    EXPECT_EQ(got.units[3], a2);
    EXPECT_EQ(got.stamps, (std::vector<std::int64_t>{1000, 1500, 3000, 4000}));
    EXPECT_TRUE(got.why.empty());
  }
}

// Records keep 32 bits of the clock: stamps go on past 2^32 and across the
// 33-bit wrap, and a stamp of 0 is a stamp like any other.
TEST(SpRecordReader, StampsGoOnPastTheirThirtyTwoBits) {
  const Bytes u = unitOf(20, 2);
  struct Case {
    const char* name;
    std::vector<std::uint32_t> stamps;
    std::vector<std::int64_t> positions;
    std::optional<std::int64_t> near = std::nullopt;  // the video's start
  };
  const Case cases[] = {
      {"from 0", {0, 90000}, {0, 90000}},
      {"past 2^32", {0xFFFF0000u, 0x00001000u, 0x00100000u}, {0xFFFF0000ll, 0x100001000ll, 0x100100000ll}},
      {"a stamp a little back", {5000, 4000, 0xFFFFFF00u}, {5000, 4000, -256}},
      {"after a video start before the 33-bit wrap", {0x00001000u}, {0x200001000ll}, 0x1FFFF0000ll},
      {"before a video start past 2^32", {0xFFFFF000u}, {0xFFFFF000ll}, 0x100000800ll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<fixtures::TimedUnit> units;
    for (std::uint32_t pts : c.stamps) units.push_back({pts, u});
    Collected got;
    UnitAssembler assembler(got);
    SpRecordReader reader(assembler, c.near);
    reader.push(fixtures::spRecords(units));
    reader.finish();
    EXPECT_EQ(got.stamps, c.positions);
  }
}

TEST(SpRecordReader, FileWithoutRecordsGivesNothing) {
  const Bytes noise = unitOf(40, 6);
  Collected got;
  UnitAssembler units(got);
  SpRecordReader reader(units);
  reader.push(noise);
  reader.finish();
  EXPECT_EQ(reader.records(), 0u);
  EXPECT_TRUE(got.units.empty());
}

}  // namespace
}  // namespace kx
