/*
 * Checks the byte order helpers on fixed patterns in which every byte differs, so a swapped or
 * shifted byte changes the result.
 */
#include "base/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kx {
namespace {

TEST(ByteOrder, ReadsAndWritesEitherOrder) {
  const std::array<std::uint8_t, 8> bytes = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(readBe16(bytes.data() + 1), 0x2345u);
  EXPECT_EQ(readBe32(bytes.data() + 4), 0x89ABCDEFu);
  EXPECT_EQ(readBigEndian(bytes.data(), 8), 0x0123456789ABCDEFu);
  EXPECT_EQ(readLittleEndian(bytes.data(), 3), 0x452301u);

  std::vector<std::uint8_t> out;
  appendBigEndian(out, 0x123456, 3);
  appendLittleEndian(out, 0x123456, 3);
  appendBigEndian(out, 0xABCD, 1);  // only the low bytes
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x56, 0x34, 0x12, 0xCD}));

  std::array<std::uint8_t, 6> record = {'S', 'P', 0, 0, 0, 0};
  // Writes in place from the third byte on; the letters before it must survive.
  writeLittleEndian(record.data() + 2, 0x8899AABB, 4);
  EXPECT_EQ(record, (std::array<std::uint8_t, 6>{'S', 'P', 0xBB, 0xAA, 0x99, 0x88}));
  EXPECT_EQ(readLittleEndian(record.data() + 2, 4), 0x8899AABBu);
  // Five bytes need a value wider than 32 bits. They start at the P and overwrite it and the four
  // bytes after it, leaving only the S.
  writeBigEndian(record.data() + 1, 0x0123456789, 5);
  EXPECT_EQ(record, (std::array<std::uint8_t, 6>{'S', 0x01, 0x23, 0x45, 0x67, 0x89}));
}

}  // namespace
}  // namespace kx
