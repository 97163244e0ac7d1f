// The read-ahead hands on the blocks a plain read would give, in order, with
// the same end and the same errors, and never hangs when its owner stops early.
#include "base/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/scratch_dir.h"
#include "base/error.h"
#include "base/files.h"

namespace kx {
namespace {

using fixtures::Bytes;
constexpr std::size_t kBlock = kReadBufferSize;

Bytes pattern(std::size_t size) {
  Bytes b(size);
  // i * 7 alone repeats every 256 bytes, so blocks starting at multiples of 256 would look alike.
  // The slow step of i / 4099 breaks that repetition, so that a swapped or repeated block can be
  // noticed.
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
  return b;
}

// Both ways of sharing the reads must give the same bytes, so the SourceFile tests loop over them.
constexpr ReadSplit kSplits[] = {ReadSplit::WorkerReadsTwoOfThree, ReadSplit::CallerReadsAll};

std::string nameOf(ReadSplit split) {
  return split == ReadSplit::CallerReadsAll ? "caller reads all" : "worker reads two of three";
}

// A file in memory, read from both threads; the read at `failAt` throws.
struct FakeFile {
  Bytes bytes;
  // The offset must be exactly where a read starts, or the failure never happens; -1 matches no
  // read.
  std::int64_t failAt = -1;
  std::int64_t shortAt = -1;  // the read there gets 100 bytes, as if the file were cut
  std::chrono::milliseconds delay{0};
  // Atomic because the caller and the worker both count their reads here.
  std::atomic<int> calls{0};

  // The returned function points back to this object, so the file must outlive the ReadAhead using
  // it. Tests declare the file first, so it is destroyed last.
  ReadAhead::ReadAtFn reader() {
    return [this](std::uint8_t* into, std::size_t count, std::int64_t offset) {
      ++calls;
      if (offset == failAt) throw Error("Stream read error: \"fake\". Input/output error");
      if (delay.count() > 0) std::this_thread::sleep_for(delay);
      // A read beyond the end is moved back to the end and so copies nothing, instead of reading
      // past the vector.
      const auto at = std::min(static_cast<std::size_t>(offset), bytes.size());
      // Only the read at shortAt is cut. Reads at later offsets still return their full data,
      // which is how a later read can find more after a short one.
      const std::size_t n = offset == shortAt ? 100 : std::min(count, bytes.size() - at);
      std::memcpy(into, bytes.data() + at, n);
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
    // The length is noted before the check for an empty block, so an early end leaves a closing 0
    // in the list: {kBlock, 5, 0}. A file that delivers all it promised has none.
    lengths.push_back(n);
    out.insert(out.end(), block->begin(), block->begin() + static_cast<long>(n));
    if (n == 0) break;
  }
  return out;
}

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
      {"more blocks than are read ahead",
       9 * kBlock + 3,
       9 * kBlock + 3,
       {kBlock, kBlock, kBlock, kBlock, kBlock, kBlock, kBlock, kBlock, kBlock, 3}},
      {"cut short in a block", kBlock + 5, 3 * kBlock, {kBlock, 5, 0}},
      {"cut short at a block end", kBlock, 3 * kBlock, {kBlock, 0}},
      {"longer than promised", 3 * kBlock, kBlock + 2, {kBlock, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFile file{pattern(c.fileSize)};
    ReadAhead ahead(file.reader(), 0, c.promised);
    std::vector<std::size_t> lengths;
    const Bytes got = takeAll(ahead, c.promised, lengths);
    EXPECT_EQ(lengths, c.lengths);
    // The shorter of the two sizes decides: a file of three blocks that promised kBlock + 2 bytes
    // gives just those, in lengths kBlock and 2.
    const std::size_t expected = std::min<std::size_t>(c.fileSize, static_cast<std::size_t>(c.promised));
    EXPECT_TRUE(got == Bytes(file.bytes.begin(), file.bytes.begin() + static_cast<long>(expected)));
  }
}

TEST(ReadAhead, AReadErrorIsThrownByTheTakeOfItsBlock) {
  for (const std::size_t failing : {2u, 3u}) {  // read by the worker, by the caller
    SCOPED_TRACE(failing);
    FakeFile file{pattern(8 * kBlock)};
    file.failAt = static_cast<std::int64_t>(failing * kBlock);
    ReadAhead ahead(file.reader(), 0, 8 * kBlock);
    auto block = std::make_unique<ReadBuffer>();
    // Blocks count from 0, so with failing = 2 two whole blocks come out and the third take
    // throws. An error met while reading ahead must not surface before the good blocks ahead of it
    // are taken.
    for (std::size_t n = 0; n < failing; ++n) EXPECT_EQ(ahead.take(block), kBlock);
    try {
      ahead.take(block);
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Stream read error: \"fake\". Input/output error");
    }
  }
}

TEST(ReadAhead, EndsAtAShortBlockEvenWhenALaterReadFoundMore) {
  for (const std::size_t cut : {2u, 3u}) {
    SCOPED_TRACE(cut);
    FakeFile file{pattern(8 * kBlock)};
    file.shortAt = static_cast<std::int64_t>(cut * kBlock);
    ReadAhead ahead(file.reader(), 0, 8 * kBlock);
    std::vector<std::size_t> lengths;
    takeAll(ahead, 8 * kBlock, lengths);
    std::vector<std::size_t> expected(cut, kBlock);
    // For cut = 2 the lengths are kBlock, kBlock, 100, 0. Handing on a later full block after the
    // 100 bytes would join data across a gap.
    expected.insert(expected.end(), {100, 0});
    EXPECT_EQ(lengths, expected);
  }
}

TEST(ReadAhead, StartsAtItsOffset) {
  FakeFile file{pattern(5 * kBlock)};
  // The last argument is a length counted from the offset, not an end position: the bytes run from
  // 1000 to 1000 + 3 * kBlock.
  ReadAhead ahead(file.reader(), 1000, 3 * kBlock);
  std::vector<std::size_t> lengths;
  const Bytes got = takeAll(ahead, 3 * kBlock, lengths);
  EXPECT_TRUE(got == Bytes(file.bytes.begin() + 1000, file.bytes.begin() + 1000 + 3 * kBlock));
}

// A buffer read into on one core and then on the other would first have to
// come over from the other core's cache, so neither side reads into a buffer
// the other side reads into.
TEST(ReadAhead, EachSideReadsIntoItsOwnBuffers) {
  const Bytes bytes = pattern(20 * kBlock);
  std::mutex mutex;
  std::set<const std::uint8_t*> callerTargets, workerTargets;
  const std::thread::id caller = std::this_thread::get_id();
  const ReadAhead::ReadAtFn reader = [&](std::uint8_t* into, std::size_t count, std::int64_t offset) {
    {
      // Both threads insert into these sets. The copy below stays outside the lock, so the reads
      // themselves can still overlap.
      const std::lock_guard lock(mutex);
      (std::this_thread::get_id() == caller ? callerTargets : workerTargets).insert(into);
    }
    std::memcpy(into, bytes.data() + offset, count);
    return count;
  };
  ReadAhead ahead(reader, 0, static_cast<std::int64_t>(bytes.size()));
  std::vector<std::size_t> lengths;
  EXPECT_TRUE(takeAll(ahead, static_cast<std::int64_t>(bytes.size()), lengths) == bytes);
  // However many of the 20 blocks the caller reads itself, they must all go into one and the same
  // buffer.
  EXPECT_EQ(callerTargets.size(), 1u);
  for (const std::uint8_t* target : callerTargets) EXPECT_EQ(workerTargets.count(target), 0u);
}

TEST(ReadAhead, StopsAtOnceWhenItsOwnerStopsEarly) {
  for (const auto delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(20)}) {
    SCOPED_TRACE(std::to_string(delay.count()) + " ms");
    FakeFile file{pattern(64 * kBlock)};
    file.delay = delay;
    const auto started = std::chrono::steady_clock::now();
    {
      // The inner scope destroys the ReadAhead before the clock is read again, so the time
      // measured includes stopping the worker.
      ReadAhead ahead(file.reader(), 0, 64 * kBlock);
      auto block = std::make_unique<ReadBuffer>();
      EXPECT_EQ(ahead.take(block), kBlock);
    }  // the worker is reading, or waiting with every slot full
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // Reading all 64 blocks at 20 ms each would take about 1.3 s one after another, which the time
    // limit would let pass. The number of calls is what shows that reading stopped early.
    EXPECT_LT(file.calls, 64);
  }
}

class SourceFileBlocks : public ::testing::Test {
 protected:
  // Every call uses the same file name, so a later write in a test replaces the earlier file.
  std::string write(const Bytes& bytes) { return dir_.write("source.EVO", bytes); }

 private:
  fixtures::ScratchDir dir_{"kestrix-read-ahead-"};
};

TEST_F(SourceFileBlocks, GiveTheFileBlockByBlockWithThePositionAfterEach) {
  for (const ReadSplit split : kSplits)
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kBlock, kBlock + 1, 6 * kBlock + 77}) {
      SCOPED_TRACE(std::to_string(size) + ", " + nameOf(split));
      const Bytes bytes = pattern(size);
      SourceFile source;
      source.open(write(bytes));
      auto block = std::make_unique<ReadBuffer>();
      Bytes got;
      while (const std::size_t n = source.readBlock(block, split)) {
        got.insert(got.end(), block->begin(), block->begin() + static_cast<long>(n));
        // The position counts the bytes handed to the caller, not those already read ahead.
        EXPECT_EQ(source.position(), static_cast<std::int64_t>(got.size()));
        // Only the last block may be shorter than kBlock.
        EXPECT_TRUE(n == kBlock || got.size() == size);
      }
      EXPECT_TRUE(got == bytes);
      // Asking again after the end gives 0 again; it neither fails nor starts over.
      EXPECT_EQ(source.readBlock(block, split), 0u);
    }
}

// A range of a file reads as a file of its own, by blocks on either split
// and by plain reads; a range past the end ends with the file.
TEST_F(SourceFileBlocks, ARangeReadsAsAFileOfItsOwn) {
  const Bytes bytes = pattern(6 * kBlock + 77);
  const std::string path = write(bytes);
  constexpr auto b = static_cast<std::int64_t>(kBlock);
  // The file holds six blocks and 77 bytes, so the range from 5 * b to 9 * b yields b + 77 bytes,
  // and the one from 7 * b lies wholly past the end and yields none. The first range starts inside
  // a block.
  const struct {
    std::int64_t begin, end;
  } ranges[] = {{2048, 2 * b + 4096}, {0, 100}, {5 * b, 9 * b}, {7 * b, 8 * b}, {300, 300}};
  for (const auto& r : ranges) {
    const auto from = bytes.begin() + std::min<std::int64_t>(r.begin, static_cast<std::int64_t>(bytes.size()));
    const Bytes want(from, bytes.begin() + std::min<std::int64_t>(r.end, static_cast<std::int64_t>(bytes.size())));
    for (const ReadSplit split : kSplits) {
      SCOPED_TRACE(std::to_string(r.begin) + " to " + std::to_string(r.end) + ", " + nameOf(split));
      SourceFile source;
      source.open(path, r.begin, r.end);
      // The size is that of the range after clipping to the file, so it is known before anything
      // is read.
      EXPECT_EQ(source.size(), static_cast<std::int64_t>(want.size()));
      auto block = std::make_unique<ReadBuffer>();
      Bytes got;
      while (const std::size_t n = source.readBlock(block, split))
        got.insert(got.end(), block->begin(), block->begin() + static_cast<long>(n));
      EXPECT_TRUE(got == want);
    }
    // A fresh source is used so that the plain read starts at the beginning of the range, with no
    // block reads before it.
    SourceFile source;
    source.open(path, r.begin, r.end);
    Bytes got(kBlock / 2);
    got.resize(source.read(got.data(), got.size()));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.begin() + std::min(want.size(), got.size())));
    EXPECT_EQ(got.size(), std::min(want.size(), kBlock / 2));
  }
}

TEST_F(SourceFileBlocks, CanBeClosedWhileReadingAheadAndOpenedAgain) {
  const Bytes bytes = pattern(12 * kBlock);
  const std::string path = write(bytes);
  SourceFile source;
  auto block = std::make_unique<ReadBuffer>();
  source.open(path);
  ASSERT_EQ(source.readBlock(block, ReadSplit::WorkerReadsTwoOfThree), kBlock);
  ASSERT_EQ(source.readBlock(block, ReadSplit::WorkerReadsTwoOfThree), kBlock);
  // Blocks 0 and 1 are taken, and later ones may already be waiting. Closing has to drop those, or
  // the first read after reopening could hand on block 2 instead of block 0.
  source.close();
  source.open(path);
  ASSERT_EQ(source.readBlock(block, ReadSplit::WorkerReadsTwoOfThree), kBlock);
  EXPECT_TRUE(std::equal(block->begin(), block->end(), bytes.begin()));
}

}  // namespace
}  // namespace kx
