// The read-ahead hands on the blocks a plain read would give, in order, with
// the same end and the same errors, and never hangs when its owner stops early.
#include "shared/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "shared/error.h"
#include "shared/files.h"

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Sizes below are built from the block size, so that files end on a block's edge or just past it.
constexpr std::size_t kBlock = kReadBufferSize;

// The bytes tell positions apart. i * 7 alone repeats every 256 bytes, so bytes 0 and 4352 would
// both be 0; i / 4099 adds one more with every 4099 bytes and makes byte 4352 a 1. Without it,
// blocks handed on in the wrong order could compare equal.
Bytes pattern(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
  return b;
}

// A file in memory; `failAtCall` makes that read (counted from 1) throw.
struct FakeFile {
  Bytes bytes;
  std::size_t at = 0;
  int calls = 0;
  int failAtCall = 0;
  std::chrono::milliseconds delay{0};

  // The returned function holds a pointer to this FakeFile, so the object has to stay in place and
  // outlive the ReadAhead that calls it; the tests declare it first for that.
  ReadAhead::ReadFn reader() {
    return [this](std::uint8_t* into, std::size_t count) {
      // The count goes up before the comparison: the first read is 1, and the default failAtCall
      // of 0 matches no read.
      if (++calls == failAtCall) throw Error("Stream read error: \"fake\". Input/output error");
      if (delay.count() > 0) std::this_thread::sleep_for(delay);
      // Once everything is read, n is 0, which is how the reader reports the end of the file.
      const std::size_t n = std::min(count, bytes.size() - at);
      std::memcpy(into, bytes.data() + at, n);
      at += n;
      return n;
    };
  }
};

// Takes blocks until the promised bytes are in or a block comes back empty.
Bytes takeAll(ReadAhead& ahead, std::int64_t promised, std::vector<std::size_t>& lengths) {
  Bytes out;
  auto block = std::make_unique<ReadBuffer>();
  while (static_cast<std::int64_t>(out.size()) < promised) {
    const std::size_t n = ahead.take(block);
    lengths.push_back(n);
    out.insert(out.end(), block->begin(), block->begin() + static_cast<long>(n));
    // A file shorter than promised never reaches the total, so the empty block has to end the
    // loop. Its 0 is already in `lengths`.
    if (n == 0) break;
  }
  return out;
}

// No empty block follows when the promised size is met exactly. A file of kBlock + 5 bytes with 3
// * kBlock promised gives kBlock, 5 and then 0; one that grew past its promise of kBlock + 2 gives
// kBlock and 2, and the rest is left out.
TEST(ReadAhead, HandsOnEveryBlockInOrderAndEndsWhereTheFileEnds) {
  const struct {
    const char* name;
    std::size_t fileSize;
    std::int64_t promised;  // the size the file had when it was opened
    std::vector<std::size_t> lengths;
  } cases[] = {
      {"one byte", 1, 1, {1}},
      {"one block", kBlock, kBlock, {kBlock}},
      {"a block and a byte", kBlock + 1, kBlock + 1, {kBlock, 1}},
      {"more blocks than are read ahead", 9 * kBlock + 3, 9 * kBlock + 3,
       {kBlock, kBlock, kBlock, kBlock, kBlock, kBlock, kBlock, kBlock, kBlock, 3}},
      {"cut short in a block", kBlock + 5, 3 * kBlock, {kBlock, 5, 0}},
      {"cut short at a block end", kBlock, 3 * kBlock, {kBlock, 0}},
      {"longer than promised", 3 * kBlock, kBlock + 2, {kBlock, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFile file{pattern(c.fileSize)};
    ReadAhead ahead(file.reader(), c.promised);
    std::vector<std::size_t> lengths;
    const Bytes got = takeAll(ahead, c.promised, lengths);
    EXPECT_EQ(lengths, c.lengths);
    const std::size_t expected = std::min<std::size_t>(c.fileSize, static_cast<std::size_t>(c.promised));
    EXPECT_TRUE(got == Bytes(file.bytes.begin(), file.bytes.begin() + static_cast<long>(expected)));
  }
}

TEST(ReadAhead, AReadErrorIsThrownByTheTakeOfItsBlock) {
  FakeFile file{pattern(8 * kBlock)};
  // The worker may meet the error before the first take. The two good blocks still have to come
  // out first, and the error waits for the third take.
  file.failAtCall = 3;
  ReadAhead ahead(file.reader(), 8 * kBlock);
  auto block = std::make_unique<ReadBuffer>();
  EXPECT_EQ(ahead.take(block), kBlock);
  EXPECT_EQ(ahead.take(block), kBlock);
  try {
    ahead.take(block);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Stream read error: \"fake\". Input/output error");
  }
}

TEST(ReadAhead, StopsAtOnceWhenItsOwnerStopsEarly) {
  // With no delay the worker can fill its slots and wait; with 20 ms it is probably inside a read
  // when `ahead` is destroyed. Both have to end promptly.
  for (const auto delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(20)}) {
    SCOPED_TRACE(delay.count());
    FakeFile file{pattern(64 * kBlock)};
    file.delay = delay;
    const auto started = std::chrono::steady_clock::now();
    {
      ReadAhead ahead(file.reader(), 64 * kBlock);
      auto block = std::make_unique<ReadBuffer>();
      EXPECT_EQ(ahead.take(block), kBlock);
    }  // the worker is reading, or waiting with every slot full
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // Reading all 64 blocks at 20 ms each takes about 1.28 s, within the limit above, so this
    // count is what shows that the rest was left unread. It is looked at only after `ahead` is
    // gone, since the worker raises it.
    EXPECT_LT(file.calls, 64);
  }
}

class SourceFileBlocks : public ::testing::Test {
 protected:
  std::string write(const Bytes& bytes) {
    // The process id keeps test processes that run side by side out of each other's folder.
    const auto folder = std::filesystem::path(::testing::TempDir()) /
                        ("kestrix-read-ahead-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    path_ = (folder / "source.EVO").string();
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path_;
  }
  void TearDown() override { std::filesystem::remove_all(std::filesystem::path(path_).parent_path()); }

 private:
  std::string path_;
};

TEST_F(SourceFileBlocks, GiveTheFileBlockByBlockWithThePositionAfterEach) {
  for (const bool ahead : {false, true})
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kBlock, kBlock + 1, 6 * kBlock + 77}) {
    SCOPED_TRACE(std::to_string(size) + (ahead ? " read ahead" : " read plainly"));
    const Bytes bytes = pattern(size);
    SourceFile source;
    source.open(write(bytes));
    auto block = std::make_unique<ReadBuffer>();
    Bytes got;
    while (const std::size_t n = source.readBlock(block, ahead)) {
      got.insert(got.end(), block->begin(), block->begin() + static_cast<long>(n));
      EXPECT_EQ(source.position(), static_cast<std::int64_t>(got.size()));
      // Only the last block may be short.
      EXPECT_TRUE(n == kBlock || got.size() == size);
    }
    EXPECT_TRUE(got == bytes);
    // The loop ended on a 0 already; asking again at the end must give 0 once more.
    EXPECT_EQ(source.readBlock(block, ahead), 0u);
  }
}

TEST_F(SourceFileBlocks, CanBeClosedWhileReadingAheadAndOpenedAgain) {
  const Bytes bytes = pattern(12 * kBlock);
  const std::string path = write(bytes);
  SourceFile source;
  auto block = std::make_unique<ReadBuffer>();
  source.open(path);
  ASSERT_EQ(source.readBlock(block, true), kBlock);
  // Ten of the twelve blocks are still untaken when the source is closed, so blocks read ahead may
  // be waiting. After reopening, the first block must come from the start of the file.
  ASSERT_EQ(source.readBlock(block, true), kBlock);
  source.close();
  source.open(path);
  ASSERT_EQ(source.readBlock(block, true), kBlock);
  EXPECT_TRUE(std::equal(block->begin(), block->end(), bytes.begin()));
}

}  // namespace
}  // namespace kx
