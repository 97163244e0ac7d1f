#include "base/block_writer.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/files.h"
#include "base/spin_wait.h"
#include "base/thread_placement.h"

namespace kx {

namespace {
constexpr std::size_t kRunsPerBlock = 1024;  // a block of 128 packs seldom has more
}  // namespace

BlockWriter::BlockWriter() {
  for (auto& block : blocks_) {
    block.buffer = std::make_unique<ReadBuffer>();
    block.runs.reserve(kRunsPerBlock);
  }
  touched_.reserve(64);
  failedOutputs_.reserve(64);
  try {
    writer_ = startBesideCaller([this] { work(); });
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): handOver() writes.
  }
}

BlockWriter::~BlockWriter() {
  if (!writer_.joinable()) return;
  awaitAllWritten();
  quit_.store(true, std::memory_order_release);
  handed_.fetch_add(1, std::memory_order_acq_rel);  // the change that wakes a sleeping writer
  wakeAll(handed_);
  writer_.join();
}

void BlockWriter::lend(OutputFile& output, std::span<const std::uint8_t> run) {
  if (run.empty()) return;
  blocks_[filling_ % kDepth].runs.push_back({&output, run.data(), static_cast<std::uint32_t>(run.size())});
}

void BlockWriter::handOver(std::unique_ptr<ReadBuffer>& block) {
  Block& walked = blocks_[filling_ % kDepth];
  if (!writer_.joinable()) {
    lendRuns(walked);
    releaseOutputs();
    walked.runs.clear();
    throwFailure();
    return;
  }
  // The walked block stays with its runs; the caller reads on into the
  // block's own buffer, whose runs went out when the block was last written.
  block.swap(walked.buffer);
  handed_.store(++filling_, std::memory_order_release);
  wakeAll(handed_);
  // The next block's runs may be lent once the writer is done with it.
  await(written_, [this] { return written_.load(std::memory_order_acquire) + kDepth > filling_; });
  throwFailure();
}

void BlockWriter::finish() {
  if (writer_.joinable()) awaitAllWritten();
  throwFailure();
}

void BlockWriter::awaitAllWritten() {
  await(written_, [this] { return written_.load(std::memory_order_acquire) == filling_; });
}

void BlockWriter::throwFailure() {
  if (thrown_ || !failed_.load(std::memory_order_acquire)) return;
  thrown_ = true;
  std::rethrow_exception(failure_);
}

void BlockWriter::work() {
  std::uint64_t lentFrom = 0;  // the first block whose runs are lent and not yet written
  for (std::uint64_t j = 0;; ++j) {
    await(handed_,
          [this, j] { return quit_.load(std::memory_order_acquire) || handed_.load(std::memory_order_acquire) > j; });
    if (quit_.load(std::memory_order_acquire)) return;  // everything handed over is written
    lendRuns(blocks_[j % kDepth]);
    // The runs of a few blocks make longer writes, which cost the kernel
    // less; but a block goes out at once when no other waits behind it.
    if (j + 1 - lentFrom < kBlocksPerWrite && handed_.load(std::memory_order_acquire) > j + 1) continue;
    releaseOutputs();
    for (; lentFrom <= j; ++lentFrom) blocks_[lentFrom % kDepth].runs.clear();
    written_.store(j + 1, std::memory_order_release);
    wakeAll(written_);
  }
}

// The runs go to their outputs in order, and later each output writes them,
// in one gathered write where they are many. An output that failed gets no
// more runs; the others get all of theirs, and none is left holding runs of
// a buffer about to be read over.
void BlockWriter::lendRuns(const Block& block) {
  for (const Run& run : block.runs) {
    if (std::find(failedOutputs_.begin(), failedOutputs_.end(), run.output) != failedOutputs_.end()) continue;
    if (std::find(touched_.begin(), touched_.end(), run.output) == touched_.end()) touched_.push_back(run.output);
    try {
      run.output->lend(run.data, run.size);
    } catch (...) {  // a full list of lent runs was written, and failed
      fail(run.output);
    }
  }
}

void BlockWriter::releaseOutputs() {
  for (OutputFile* output : touched_) {
    try {
      output->release();
    } catch (...) {
      fail(output);
    }
  }
  touched_.clear();
}

void BlockWriter::fail(OutputFile* output) {
  failedOutputs_.push_back(output);
  if (!failed_.load(std::memory_order_relaxed)) {
    failure_ = std::current_exception();
    failed_.store(true, std::memory_order_release);
  }
}

}  // namespace kx
