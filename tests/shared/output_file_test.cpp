// An output keeps the order of everything appended to it, whether it stays
// in the chunk being filled or goes out in chunks written behind, and takes
// its bytes at once: the caller's buffer may change right after a write.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/scratch_dir.h"
#include "shared/files.h"

namespace kx {
namespace {

using fixtures::Bytes;

TEST(OutputFile, KeepsTheOrderOfItsWritesAcrossChunks) {
  constexpr std::size_t kChunk = OutputFile::kChunkSize;  // from the first full chunk on, a thread writes
  const struct {
    const char* name;
    std::vector<std::size_t> writes;
  } cases[] = {
      {"a few bytes", {100, 7}},
      {"small and packet-sized writes in turn", {10, 2048, 10, 5}},
      {"exactly one chunk", {kChunk - 1, 1}},
      {"one byte past a chunk", {kChunk, 1}},
      {"many chunks in small runs", std::vector<std::size_t>(kChunk * 5 / 2000 + 3, 2000)},
      {"runs larger than a chunk", {kChunk * 2 + 5, kChunk * 3}},
  };
  const fixtures::ScratchDir folder("kestrix-output-");
  const std::string path = folder.at("out.mpa");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutputFile out;
    out.create(path);
    Bytes expected;
    Bytes buffer;
    std::uint8_t next = 1;
    for (const std::size_t count : c.writes) {
      buffer.resize(count);
      for (auto& b : buffer) b = next++;
      expected.insert(expected.end(), buffer.begin(), buffer.end());
      out.write(buffer.data(), buffer.size());
      std::fill(buffer.begin(), buffer.end(), 0xEE);  // reused at once, as a read block is
    }
    out.close();
    EXPECT_TRUE(fixtures::readBytes(path) == expected);
  }
}

}  // namespace
}  // namespace kx
