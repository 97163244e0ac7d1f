/*
 * Pins down how BitReader walks a byte span from the top bit of the first byte, and what it does
 * at the end of that span. A reader keeps its position between calls, so the expected values in a
 * test depend on the reads and skips before them. The Exp-Golomb readers work on top of such a
 * reader, while bitsAt() takes a plain number and keeps no position.
 */
#include "base/bit_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kx {
namespace {

TEST(BitReader, ReadsFieldsMostSignificantBitFirstAcrossByteEdges) {
  // 1010 0101 | 1100 0011 | 0000 1111 | 1111 0000 | 0110 1001
  const std::array<std::uint8_t, 5> bytes = {0xA5, 0xC3, 0x0F, 0xF0, 0x69};
  const struct {
    std::vector<int> widths;
    std::vector<std::uint32_t> values;
  } cases[] = {
      {{8, 8, 8, 8, 8}, {0xA5, 0xC3, 0x0F, 0xF0, 0x69}},
      {{1, 1, 1, 1, 4}, {1, 0, 1, 0, 0x5}},
      {{3, 11, 2}, {0x5, 0x170, 0x3}},       // 101 | 00101110000 | 11
      {{4, 32, 4}, {0xA, 0x5C30FF06, 0x9}},  // a whole 32-bit field over five bytes
      {{2, 24}, {0x2, 0x970C3F}},
  };
  for (const auto& c : cases) {
    // A fresh reader for each case, shared by its fields, so that each field starts at the bit
    // where the one before it ended.
    BitReader bits(bytes);
    for (std::size_t i = 0; i < c.widths.size(); ++i)
      EXPECT_EQ(bits.get(c.widths[i]), c.values[i]) << "field " << i << " of case " << (&c - cases);
  }
}

TEST(BitReader, SkipsFieldsAndCountsWhatIsLeft) {
  const std::array<std::uint8_t, 3> bytes = {0x12, 0x34, 0x56};
  BitReader bits(bytes);
  EXPECT_EQ(bits.remainingBits(), 24u);
  bits.skip(4);
  // The skip dropped the digit 1, so these eight bits straddle two bytes: the 2 of 0x12 and the 3
  // of 0x34.
  EXPECT_EQ(bits.get(8), 0x23u);
  bits.skip(8);
  EXPECT_EQ(bits.remainingBits(), 4u);
  EXPECT_EQ(bits.get(4), 0x6u);
  EXPECT_EQ(bits.remainingBits(), 0u);
}

TEST(BitReader, ReadsZerosPastTheEndAndNothingOutsideItsBytes) {
  // The reader sees only the middle byte: its neighbours would show as ones.
  const std::array<std::uint8_t, 3> bytes = {0xFF, 0x81, 0xFF};
  BitReader bits{std::span(bytes).subspan(1, 1)};
  EXPECT_EQ(bits.get(4), 0x8u);
  EXPECT_EQ(bits.get(12), 0x100u);  // 0001, then eight bits past the end
  // The read went eight bits too far, yet the count stops at zero and does not wrap round.
  EXPECT_EQ(bits.remainingBits(), 0u);
  bits.skip(40);
  EXPECT_EQ(bits.get(32), 0u);
  EXPECT_EQ(BitReader({}).get(32), 0u);
}

TEST(BitReader, AlignsToTheNextByteAndTellsAReadPastTheEnd) {
  const std::array<std::uint8_t, 2> bytes = {0xA5, 0x3C};
  BitReader bits(bytes);
  bits.alignToByte();  // already on a byte edge
  EXPECT_EQ(bits.get(3), 0x5u);
  // Drops the five unread bits of 0xA5, so the next read starts at 0x3C.
  bits.alignToByte();
  EXPECT_EQ(bits.get(8), 0x3Cu);
  EXPECT_FALSE(bits.overran());  // at the end, not past it
  EXPECT_EQ(bits.get(1), 0u);
  EXPECT_TRUE(bits.overran());
}

TEST(BitReader, TakesAFieldOfANumberAlreadyRead) {
  // The position counts up from the least significant bit, the opposite of the reader's order.
  EXPECT_EQ(bitsAt(0x12345678, 0, 12), 0x678u);
  EXPECT_EQ(bitsAt(0x12345678, 28, 4), 0x1u);
  // The full width is an edge case: shifting a 32-bit one by 32 to build a mask would be
  // undefined.
  EXPECT_EQ(bitsAt(0xFFFFFFFF, 0, 32), 0xFFFFFFFFu);
  EXPECT_EQ(bitsAt(0x80, 7, 1), 1u);
}

TEST(BitReader, ReadsExpGolombCodes) {
  // Each code stands alone, padded with one bits: ue(v) and se(v) of it.
  const struct {
    std::vector<std::uint8_t> bytes;
    std::uint32_t unsignedValue;
    std::int32_t signedValue;
  } cases[] = {
      {{0xFF}, 0, 0},                             // 1
      {{0x5F}, 1, 1},                             // 010
      {{0x7F}, 2, -1},                            // 011
      {{0x27}, 3, 2},                             // 00100
      {{0x2F}, 4, -2},                            // 00101
      {{0x11}, 7, 4},                             // 0001000
      {{0x00, 0x01, 0x00, 0x01}, 0x7FFF, 16384},  // 15 zeros, 1, 15 zeros
      {{0x00, 0x00, 0x00, 0x00}, 0, 0},           // damage: 32 zeros and more
  };
  // With n zeros before the first one bit, the unsigned value is 2^n - 1 plus the next n bits:
  // 00101 gives 3 + 1 = 4. The signed reading maps odd values to positive numbers and even ones to
  // negative, so 3 is 2 and 4 is -2.
  for (const auto& c : cases) {
    BitReader unsignedBits(c.bytes), signedBits(c.bytes);
    EXPECT_EQ(readUnsignedGolomb(unsignedBits), c.unsignedValue) << "case " << (&c - cases);
    EXPECT_EQ(readSignedGolomb(signedBits), c.signedValue) << "case " << (&c - cases);
  }
}

}  // namespace
}  // namespace kx
