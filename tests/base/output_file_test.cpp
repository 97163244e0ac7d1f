// An output keeps the order of everything appended to it, whether copied
// into its buffer or lent and written from where it lies, and lent bytes are
// out of it once released: what lay there may change afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/scratch_dir.h"
#include "base/files.h"

namespace kx {
namespace {

using fixtures::Bytes;

// One step on the output: copy `count` bytes, lend them, or release.
struct Step {
  enum { Write, Lend, Release } what;
  std::size_t count = 0;
};

TEST(OutputFile, KeepsTheOrderOfCopiedAndLentBytes) {
  constexpr std::size_t kLarge = OutputFile::kWriteInPlace;  // lent runs this long go out in place
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a few lent bytes, copied at release", {{Step::Lend, 100}, {Step::Lend, 7}, {Step::Release}}},
      {"many lent bytes, written in place", {{Step::Lend, kLarge}, {Step::Lend, 2048}, {Step::Release}}},
      {"buffered bytes go before the lent ones", {{Step::Write, 10}, {Step::Lend, kLarge + 1}, {Step::Release}}},
      {"a copied write after lent bytes follows them", {{Step::Lend, 2048}, {Step::Write, 10}, {Step::Lend, 5}}},
      {"more runs than are held at once", std::vector<Step>(OutputFile::kMaxLent * 2 + 3, Step{Step::Lend, 600})},
      {"the bytes past a whole unit wait for the next release",
       {{Step::Lend, 70000},
        {Step::Lend, 3},
        {Step::Release},
        {Step::Lend, OutputFile::kWriteUnit * 2 + 7},
        {Step::Lend, 1},
        {Step::Release},
        {Step::Write, 5},
        {Step::Lend, kLarge},
        {Step::Release}}},
      {"lent bytes left at close", {{Step::Write, 3}, {Step::Lend, kLarge}, {Step::Lend, 9}}},
      {"larger than the buffer", {{Step::Lend, OutputFile::kBufferSize + 5}, {Step::Write, OutputFile::kBufferSize}}},
  };
  const fixtures::ScratchDir folder("kestrix-output-");
  const std::string path = folder.at("out.mpa");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutputFile out;
    out.create(path);
    Bytes expected;
    // Each step's bytes lie in a buffer of their own that is spoiled as soon
    // as the output may let go of it: at a release, or at the next copied write.
    std::vector<Bytes> lent;
    const auto spoilLent = [&] {
      for (auto& bytes : lent) std::fill(bytes.begin(), bytes.end(), 0xEE);
    };
    std::uint8_t next = 1;
    for (const Step& step : c.steps) {
      if (step.what == Step::Release) {
        out.release();
        spoilLent();
        continue;
      }
      Bytes bytes(step.count);
      for (auto& b : bytes) b = next++;
      expected.insert(expected.end(), bytes.begin(), bytes.end());
      if (step.what == Step::Write) {
        out.write(bytes.data(), bytes.size());
        spoilLent();
      } else {
        lent.push_back(std::move(bytes));
        out.lend(lent.back().data(), lent.back().size());
      }
    }
    out.close();
    EXPECT_TRUE(fixtures::readBytes(path) == expected);
  }
}

// A rewrite lands where it is aimed, whether those bytes are already in the
// file, still in the buffer or both, and the next append goes on at the end.
TEST(OutputFile, RewritesBytesInTheFileAndInTheBuffer) {
  constexpr std::int64_t kInFile = OutputFile::kBufferSize;  // the first write fills the buffer and goes out
  const struct {
    const char* name;
    std::int64_t offset;
  } cases[] = {{"in the file", 10}, {"across the end of the file", kInFile - 3}, {"in the buffer", kInFile + 5}};
  const fixtures::ScratchDir folder("kestrix-output-");
  const std::string path = folder.at("out.mkv");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes expected(kInFile + 100);
    for (std::size_t k = 0; k < expected.size(); ++k) expected[k] = static_cast<std::uint8_t>(k);
    OutputFile out;
    out.create(path);
    out.write(expected.data(), kInFile + 1);
    out.write(expected.data() + kInFile + 1, 99);
    const Bytes patch(8, 0xEE);
    out.writeAt(c.offset, patch);
    std::copy(patch.begin(), patch.end(), expected.begin() + c.offset);
    const Bytes tail{1, 2, 3};
    out.write(tail.data(), tail.size());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(out.size(), static_cast<std::int64_t>(expected.size()));
    EXPECT_THROW(out.writeAt(out.size() - 2, patch), Error);
    out.close();
    EXPECT_TRUE(fixtures::readBytes(path) == expected);
  }
}

}  // namespace
}  // namespace kx
