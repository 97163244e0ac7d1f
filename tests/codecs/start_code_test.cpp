#include "codecs/start_code.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kx {
namespace {

// Every code with the offset just past its code byte, found byte by byte.
std::vector<std::pair<std::size_t, std::uint8_t>> codesByRule(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::pair<std::size_t, std::uint8_t>> codes;
  std::uint32_t recent = 0xFFFFFFFF;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    recent = recent << 8 | bytes[i];
    if ((recent & 0xFFFFFF00u) == 0x100u) codes.emplace_back(i + 1, bytes[i]);
  }
  return codes;
}

std::vector<std::pair<std::size_t, std::uint8_t>> codesInPieces(const std::vector<std::uint8_t>& bytes,
                                                                std::size_t piece) {
  std::vector<std::pair<std::size_t, std::uint8_t>> codes;
  StartCodeState state;
  for (std::size_t begin = 0; begin < bytes.size(); begin += piece) {
    const std::span run(bytes.data() + begin, std::min(piece, bytes.size() - begin));
    for (std::size_t at = 0; at < run.size();) {
      at += state.find(run.subspan(at));
      if (state.atCode()) codes.emplace_back(begin + at, state.code());
    }
  }
  return codes;
}

TEST(StartCodeState, FindsEveryCodeWhereverTheRunsAreCut) {
  // Codes packed tight, overlapping zeros, a code at the very end, and runs
  // of zeros and ones that the skipping must not jump over.
  std::vector<std::uint8_t> bytes = {0, 0, 1, 0xB3, 0, 0, 0, 1, 0xB5, 0, 0, 1, 0, 0, 1,   1,
                                     1, 0, 0, 0,    0, 1, 9, 2, 0,    1, 0, 0, 0, 1, 0xE0};
  std::mt19937 random(7);
  for (int i = 0; i < 4000; ++i) bytes.push_back(static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random() % 4));
  bytes.insert(bytes.end(), {0, 0, 1, 0x0F});
  const auto expected = codesByRule(bytes);
  ASSERT_GT(expected.size(), 100u);
  for (const std::size_t piece : {bytes.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}})
    EXPECT_EQ(codesInPieces(bytes, piece), expected) << "pieces of " << piece;
}

}  // namespace
}  // namespace kx
