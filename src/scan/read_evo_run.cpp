#include "scan/read_evo_run.h"

#include <string>

#include "scan/pack_scanner.h"
#include "scan/source_parts.h"
#include "shared/boxes.h"
#include "shared/time_text.h"

namespace kx {

namespace {

struct KindWord {
  std::int32_t first, last;
  const char* word;
};
constexpr KindWord kVideoWords[] = {{0x55, 0x56, "VC-1.stream"}, {0xE0, 0xE1, "MPEG-2.stream"}, {0xE2, 0xE3, "H.264.stream"}};
constexpr KindWord kAudioWords[] = {{0x80, 0x87, "DD.stream"},   {0x88, 0x8F, "DTSHD.stream"}, {0xA0, 0xA7, "LPCM.stream"},
                                    {0xB0, 0xB7, "MLP.stream"},  {0xC0, 0xCF, "DD+.stream"}};
constexpr KindWord kSubpictureWords[] = {{0x20, 0x2F, "Subpicture"}, {0x60, 0x6F, "Ext.Subpicture"}};

template <std::size_t N>
std::string lookUp(const KindWord (&words)[N], std::int32_t id) {
  for (const auto& w : words)
    if (id >= w.first && id <= w.last) return w.word;
  return {};
}

// The table entry of a box's slot, and the kind word for it.
std::int32_t slotEntry(const ProgramState& state, int box) {
  const auto slot = static_cast<std::size_t>(boxSlot(box));
  switch (boxGroup(box)) {
    case BoxGroup::Video: return state.videoIds[slot];
    case BoxGroup::Audio: return state.audioIds[slot];
    case BoxGroup::Subpicture: return state.subpictureIds[slot];
  }
  return -1;
}

std::string kindWord(int box, std::int32_t id) {
  switch (boxGroup(box)) {
    case BoxGroup::Video: return VideoKindWord(id);
    case BoxGroup::Audio: return AudioKindWord(id);
    case BoxGroup::Subpicture: return SubpictureKindWord(id);
  }
  return {};
}

// Every box that has a stream slot: video 0-1, audio 00-15, sub-picture 00-15.
void showFoundStreams(RunContext ctx) {
  for (int box = 0; box < kBoxCount; ++box) {
    if (boxGroup(box) == BoxGroup::Video && boxSlot(box) > 1) continue;
    const std::int32_t entry = slotEntry(ctx.state, box);
    const bool found = entry >= 0;
    ctx.window.setBoxEnabled(box, found);
    ctx.window.setBoxChecked(box, found);
    if (found) ctx.window.setBoxCaption(box, kindWord(box, entry) + boxSuffix(box));
  }
}

}  // namespace

std::string VideoKindWord(std::int32_t id) { return lookUp(kVideoWords, id); }
std::string AudioKindWord(std::int32_t id) { return lookUp(kAudioWords, id); }
std::string SubpictureKindWord(std::int32_t id) { return lookUp(kSubpictureWords, id); }

void logFrameCounts(RunContext ctx, double frames, double perSeconds) {
  for (int slot = 0; slot < 2; ++slot) {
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
  state.frameCounts = {0, 0};

  const PartWork scan{
      // The first part's text keeps the trailing blank the status bar has always shown.
      .status = [](int part, const std::string& name) { return "Reading " + name + (part == 1 ? " " : ""); },
      .pass = [&] { runPass(PassMode::Scan, ctx); },
  };
  passOverParts(ctx, sourceParts(ctx), scan);

  showFoundStreams(ctx);
  logRunDone(window);
  logFrameCounts(ctx, 24000, 1001);
  if (std::int64_t{state.frameCounts[0]} + state.frameCounts[1] > 0) window.log("");
  window.setButtonEnabled(Button::Check, true);
}

}  // namespace kx
