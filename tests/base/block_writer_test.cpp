// The writer puts every output's runs in the order they were lent, whatever
// the caller does to a buffer once it has it back, and a failed write reaches
// the caller with the file's name while the other outputs keep their runs.
#include "base/block_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "fixtures/scratch_dir.h"
#include "base/error.h"
#include "base/files.h"

namespace kx {
namespace {

using fixtures::Bytes;

// Runs of a few sizes, from a byte to most of a block, to three outputs in
// turn; every buffer the caller gets back is spoiled at once, as the next
// read would.
TEST(BlockWriter, KeepsEveryOutputsRunsInOrderAcrossBlocks) {
  const fixtures::ScratchDir folder("kestrix-writer-");
  std::array<OutputFile, 3> outputs;
  std::array<Bytes, 3> expected;
  for (std::size_t k = 0; k < outputs.size(); ++k) outputs[k].create(folder.at("out" + std::to_string(k)));
  constexpr std::size_t kSizes[] = {1, 2028, 7, 65536, 2048, 150000};

  auto buffer = std::make_unique<ReadBuffer>();
  {
    BlockWriter writer;
    std::uint8_t next = 1;
    for (int block = 0; block < 40; ++block) {
      std::size_t used = 0;
      for (std::size_t r = 0; r < 12; ++r) {
        const std::size_t size = std::min(kSizes[(block + r) % std::size(kSizes)], kReadBufferSize - used);
        if (size == 0) break;
        const std::size_t k = (block + r) % outputs.size();
        for (std::size_t i = 0; i < size; ++i) (*buffer)[used + i] = next++;
        const std::span<const std::uint8_t> run(buffer->data() + used, size);
        writer.lend(outputs[k], run);
        expected[k].insert(expected[k].end(), run.begin(), run.end());
        used += size;
      }
      writer.handOver(buffer);
      buffer->fill(0xEE);
    }
    writer.finish();
  }
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    outputs[k].close();
    EXPECT_TRUE(fixtures::readBytes(folder.at("out" + std::to_string(k))) == expected[k]) << "output " << k;
  }
}

#ifndef _WIN32
// /dev/full takes no byte: the failure comes back from a later handOver() or
// from finish(), once only; the other output gets every run handed over.
TEST(BlockWriter, AFailedWriteReachesTheCallerAndTheOtherOutputKeepsItsRuns) {
  const fixtures::ScratchDir folder("kestrix-writer-");
  OutputFile full, good;
  full.create("/dev/full");
  good.create(folder.at("good"));
  Bytes expected;
  auto buffer = std::make_unique<ReadBuffer>();
  std::string message;
  int handed = 0;
  {
    BlockWriter writer;
    try {
      for (; handed < 20; ++handed) {
        buffer->fill(static_cast<std::uint8_t>(handed));
        writer.lend(good, {buffer->data(), 70000});
        writer.lend(full, {buffer->data() + 70000, 70000});
        expected.insert(expected.end(), buffer->begin(), buffer->begin() + 70000);
        writer.handOver(buffer);
      }
      writer.finish();
    } catch (const Error& e) {
      message = e.what();
    }
    EXPECT_NO_THROW(writer.finish());  // thrown once
  }
  EXPECT_NE(message.find("Stream write error: \"/dev/full\"."), std::string::npos) << message;
  EXPECT_LT(handed, 20);
  good.close();
  EXPECT_TRUE(fixtures::readBytes(folder.at("good")) == expected);
}
#endif

}  // namespace
}  // namespace kx
