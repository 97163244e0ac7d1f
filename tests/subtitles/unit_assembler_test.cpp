#include "subtitles/unit_assembler.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/subpicture_encoder.h"
#include "subtitles/sp_records.h"

namespace kx {
namespace {

using fixtures::Bytes;

struct Collected : UnitSink {
  void unit(std::span<const std::uint8_t> bytes, std::uint32_t pts) override {
    units.emplace_back(bytes.begin(), bytes.end());
    stamps.push_back(pts);
  }
  void skipped(std::uint32_t pts, std::string_view reason) override {
    why.push_back(std::to_string(pts) + ": " + std::string(reason));
  }
  std::vector<Bytes> units;
  std::vector<std::uint32_t> stamps;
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
           at == 0 ? std::optional<std::uint32_t>(90000) : std::nullopt);
  a.finish();
  ASSERT_EQ(got.units.size(), 1u);
  EXPECT_EQ(got.units[0], unit);
  EXPECT_EQ(got.stamps[0], 90000u);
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
  EXPECT_EQ(got.stamps, (std::vector<std::uint32_t>{1000, 5000, 5000, 9000}));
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
  EXPECT_EQ(got.stamps[0], 300u);
  EXPECT_EQ(got.why, (std::vector<std::string>{"100: its size field can not be a unit's",
                                               "200: its size field can not be a unit's",
                                               "400: the stream ends inside the unit"}));
}

// ---- "SP" record files ----

struct Piece {
  std::size_t at;
  std::uint32_t pts;
};

// The units as Demux writes them, a record header wherever a stamped packet began.
Bytes recordsCutAt(const Bytes& stream, std::initializer_list<Piece> pieces) {
  Bytes out;
  const std::vector<Piece> cuts(pieces);
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const std::size_t end = i + 1 < cuts.size() ? cuts[i + 1].at : stream.size();
    const Bytes part(stream.begin() + static_cast<std::ptrdiff_t>(cuts[i].at),
                     stream.begin() + static_cast<std::ptrdiff_t>(end));
    const fixtures::TimedUnit record{cuts[i].pts, part};
    const Bytes r = fixtures::spRecords(std::span(&record, 1));
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

TEST(SpRecordReader, FindsUnitsAcrossRecordsWhateverThePieces) {
  const Bytes a1 = largeUnit(), a2 = unitOf(33, 7, false);
  // Palette bytes that look like the start of a header, twice over, and are none.
  fixtures::UnitPicture p = fixtures::greyPicture(12, 2);
  p.colours[10] = {'S', 'P', 'S'};
  p.colours[11] = {'P', 1, 2};
  p.colours[12] = {0, 0, 0};
  p.colours[13] = {5, 0, 0};
  const Bytes a3 = fixtures::encodeUnit(p);
  const Bytes stream = fixtures::joined({a1, a2, a3});
  const Bytes file = recordsCutAt(stream, {{0, 1000}, {30000, 1500}, {a1.size() + 5, 2000}, {a1.size() + a2.size(), 3000}});

  for (std::size_t piece : {file.size(), std::size_t{4096}, std::size_t{7}, std::size_t{1}}) {
    SCOPED_TRACE(piece);
    Collected got;
    UnitAssembler units(got);
    SpRecordReader reader(units);
    for (std::size_t at = 0; at < file.size(); at += piece)
      reader.push(std::span(file).subspan(at, std::min(piece, file.size() - at)));
    reader.finish();
    EXPECT_EQ(reader.records(), 4u);
    ASSERT_EQ(got.units.size(), 3u);
    EXPECT_EQ(got.units[0], a1);
    EXPECT_EQ(got.units[1], a2);
    EXPECT_EQ(got.units[2], a3);
    EXPECT_EQ(got.stamps, (std::vector<std::uint32_t>{1000, 1500, 3000}));
    EXPECT_TRUE(got.why.empty());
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
