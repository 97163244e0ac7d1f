#include "runs/rebuild_pass.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "base/block_writer.h"
#include "base/paths.h"
#include "base/time_text.h"

namespace kx {

namespace {

constexpr std::int64_t kProgressStep = 4194304;  // 4 MiB

using Clock = std::chrono::steady_clock;

void showProgress(RunContext ctx, const std::string& name, std::int64_t position, Clock::time_point start) {
  const std::int64_t size = ctx.state.source.size();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  ctx.window.slog("Rebuilding " + name + " " + std::to_string(wholeMbytes(position)) + "/" +
                      std::to_string(wholeMbytes(size)) +
                      " Mbytes, Remaining time: " + clockText(remainingSeconds(elapsed, size, position)),
                  1);
  ctx.window.processEvents();
}

}  // namespace

// The source is read a whole ReadBuffer at a time and the block's runs of kept
// packs go out from where they lie, in one gathered write on the writer's
// thread; the decisions, the progress points and the point where Cancel stops
// are those of a copy made pack by pack: progress when the position after a
// pack is a multiple of 4 MiB, Cancel tested after each pack.
void copyKeptPacks(RunContext ctx, Renumbering& renumbering, OutputFile& output) {
  auto& state = ctx.state;
  SourceFile& source = state.source;
  ctx.window.setButtonEnabled(Button::Cancel, true);
  state.askBeforeCancel = true;
  state.cancelRequested = false;
  const Clock::time_point start = Clock::now();
  const std::string name = fileNamePart(source.path());

  BlockWriter writer;  // reads and decides here, writes on a thread of its own
  bool stop = false;
  while (!stop && source.position() < source.size()) {
    const std::int64_t blockAt = source.position();
    const std::size_t n = source.readBlock(state.readBuffer, ReadSplit::CallerReadsAll);
    if (n == 0) break;  // the file shrank while we read it
    std::uint8_t* const block = state.buffer().data();

    std::size_t keptFrom = 0;  // start of the run of kept packs not yet written
    std::size_t done = 0;      // end of the packs handled in this block
    while (done < n && !stop) {
      const std::size_t at = done;
      const std::size_t length = std::min(kPackSize, n - at);
      done = at + length;
      const std::int64_t after = blockAt + static_cast<std::int64_t>(done);
      if (after % kProgressStep == 0) showProgress(ctx, name, after, start);
      if (!rebuildPack(state, renumbering, block + at, length)) {
        writer.lend(output, {block + keptFrom, at - keptFrom});
        keptFrom = done;
      }
      stop = ctx.live().cancelRequested();
    }
    writer.lend(output, {block + keptFrom, done - keptFrom});
    writer.handOver(state.readBuffer);
  }
  writer.finish();
  ctx.window.setButtonEnabled(Button::Cancel, false);
}

}  // namespace kx
