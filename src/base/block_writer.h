#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "base/read_buffer.h"

namespace kx {

class OutputFile;

// Writes the payload runs of a pass's blocks on a thread of its own, while
// the pass reads and walks the next block. Reading, walking and counting
// frames on one side and writing on the other split a demux or rebuild pass
// about evenly between two cores, and every byte it writes crosses from one core to
// the other once.
//
// The pass lends each run of a block to its output here; the runs are
// written from where they lie, so handOver() takes the walked block and
// gives back, to read the next one into, a buffer whose runs are all out.
// The writer writes two blocks' runs at a time when the second is already
// there: longer writes cost the kernel less. Where no thread can be had,
// handOver() writes the block's runs itself.
//
// A failed write throws, naming the file and the reason, from the next
// handOver() or from finish(), once; that output gets no more runs, the
// others get every run handed over.
class BlockWriter {
 public:
  BlockWriter();
  ~BlockWriter();  // writes what was handed over; a failure then is only dropped
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // A run that stays unchanged in the block being walked until handOver().
  void lend(OutputFile& output, std::span<const std::uint8_t> run);
  // The walked block, with its runs, goes to the writer; `block` gets a
  // buffer to read the next block into.
  void handOver(std::unique_ptr<ReadBuffer>& block);
  // Returns once every run handed over is written; throws the first failure.
  void finish();

 private:
  static constexpr std::uint64_t kDepth = 6;           // blocks handed over and not yet written: rides out a stall
  static constexpr std::uint64_t kBlocksPerWrite = 2;  // blocks whose runs go out together
  struct Run {
    OutputFile* output;
    const std::uint8_t* data;
    std::uint32_t size;
  };
  struct Block {
    std::unique_ptr<ReadBuffer> buffer;
    std::vector<Run> runs;
  };

  void work();
  void lendRuns(const Block& block);
  void releaseOutputs();
  void fail(OutputFile* output);  // in a handler: the exception is the failure
  void awaitAllWritten();
  void throwFailure();

  std::array<Block, kDepth> blocks_;
  std::vector<OutputFile*> touched_;        // the writer's: the outputs of the block it writes
  std::vector<OutputFile*> failedOutputs_;  // the writer's
  std::exception_ptr failure_;              // the first failed write, set once before `failed_`
  std::atomic<bool> failed_{false};
  bool thrown_ = false;        // the caller's: the failure has been thrown
  std::uint64_t filling_ = 0;  // the caller's: the block whose runs are being lent
  // Block j is the caller's while j >= handed_ and the writer's while
  // written_ <= j < handed_.
  std::atomic<std::uint64_t> handed_{0};
  std::atomic<std::uint64_t> written_{0};
  std::atomic<bool> quit_{false};
  std::thread writer_;  // last, so that it starts after everything it uses
};

}  // namespace kx
