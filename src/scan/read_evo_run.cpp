#include "scan/read_evo_run.h"

#include <array>
#include <numeric>
#include <string>

#include "scan/pack_scanner.h"
#include "scan/source_parts.h"
#include "model/boxes.h"
#include "base/time_text.h"

namespace kx {

namespace {

// A found stream's caption: its kind's word and the box's slot.
std::string foundCaption(int box, std::int32_t id) {
  const StreamKind* kind = findKind(boxGroup(box), id);
  return std::string(kind ? kind->captionWord : "") + boxSuffix(box);
}

bool hasSlot(int box) { return boxSlot(box) < outputCount(boxGroup(box)); }

// The stream of each box in any part: each pass resets the slot tables, and
// a stream that only the first part of a pair holds must keep its box. The
// first part that holds a box's slot gives its caption.
class FoundStreams {
 public:
  FoundStreams() { ids_.fill(-1); }
  void takePart(const ProgramState& state) {
    for (int box = 0; box < kBoxCount; ++box)
      if (hasSlot(box) && ids_[static_cast<std::size_t>(box)] < 0)
        ids_[static_cast<std::size_t>(box)] = state.slotIds(boxGroup(box))[static_cast<std::size_t>(boxSlot(box))];
  }
  std::int32_t of(int box) const { return ids_[static_cast<std::size_t>(box)]; }

 private:
  std::array<std::int32_t, kBoxCount> ids_{};
};

// Every box that has a stream slot: video 0-1, audio 00-15, sub-picture 00-15.
void showFoundStreams(RunContext ctx, const FoundStreams& streams) {
  for (int box = 0; box < kBoxCount; ++box) {
    if (!hasSlot(box)) continue;
    const std::int32_t entry = streams.of(box);
    const bool found = entry >= 0;
    ctx.window.setBoxEnabled(box, found);
    ctx.window.setBoxChecked(box, found);
    if (found) ctx.window.setBoxCaption(box, foundCaption(box, entry));
  }
}

}  // namespace

void logFrameCounts(RunContext ctx, double frames, double perSeconds) {
  for (int slot = 0; slot < kVideoSlotCount; ++slot) {
    const std::int32_t count = ctx.state.frameCounts[static_cast<std::size_t>(slot)];
    if (count <= 0) continue;
    ctx.window.log(std::to_string(count) + " frames (" + clockText(count * perSeconds / frames) +
                   " s) count in video stream " + std::to_string(slot) + ".");
  }
}

void runReadEvo(RunContext ctx) {
  auto& state = ctx.state;
  auto& window = ctx.window;
  window.setButtonEnabled(Button::Check, false);
  resetStreamBoxes(window);
  window.showPage(kStatusPage);
  state.frameCounts = {};

  FoundStreams streams;
  const PartWork scan{
      // The first part's text keeps the trailing blank the status bar has always shown.
      .status = [](int part, const std::string& name) { return "Reading " + name + (part == 1 ? " " : ""); },
      .pass = [&] { runPass(PassMode::Scan, ctx); },
      .finish = [&](int) { streams.takePart(state); },
  };
  state.selection = takeSelection(window);
  passOverParts(ctx, sourceParts(ctx), scan);

  showFoundStreams(ctx, streams);
  logRunDone(window);
  logFrameCounts(ctx, 24000, 1001);
  if (std::accumulate(state.frameCounts.begin(), state.frameCounts.end(), std::int64_t{0}) > 0) window.log("");
  window.setButtonEnabled(Button::Check, true);
}

}  // namespace kx
