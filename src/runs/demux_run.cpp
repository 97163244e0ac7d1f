#include "runs/demux_run.h"

#include <memory>
#include <string>
#include <vector>

#include "audio/lpcm_wav_output.h"
#include "runs/output_names.h"
#include "scan/pack_scanner.h"
#include "scan/read_evo_run.h"
#include "scan/source_parts.h"
#include "model/boxes.h"
#include "model/run_end.h"
#include "base/error.h"
#include "base/files.h"
#include "base/output_refusal.h"

namespace kx {

namespace {

// The groups in the order their outputs are created. cbVideo2..7 have no output.
constexpr StreamGroup kOutputGroups[] = {StreamGroup::Video, StreamGroup::Audio, StreamGroup::Subpicture};

struct PlannedOutput {
  int output;  // index into outputs
  std::string name;
  std::string wavName;  // with "LPCM as WAV": the name the stream takes if it is LPCM
};

std::vector<PlannedOutput> planOutputs(const RunSelection& selection, const std::string& base) {
  std::vector<PlannedOutput> planned;
  for (const StreamGroup group : kOutputGroups) {
    const std::string& extension = selection.extension(group);
    for (int slot = 0; slot < outputCount(group); ++slot) {
      const int box = groupBox(group, slot);
      if (!selection.demuxes(box)) continue;
      const std::string& caption = selection.caption(box);
      const bool mayBeWav = selection.options.lpcmAsWav && group == StreamGroup::Audio;
      planned.push_back({firstOutput(group) + slot, outputFileName(base, caption, extension),
                         mayBeWav ? outputFileName(base, caption, "wav") : std::string()});
    }
  }
  return planned;
}

// Refuses, before anything is created or truncated, an output that would
// overwrite a file the run reads, another output of the same run, or
// something that is not a file (a device, a pipe, a folder).
void checkOutputNames(const std::vector<PlannedOutput>& planned, const SourceParts& parts) {
  std::vector<std::string> names;
  for (const auto& output : planned)
    for (const std::string* name : {&output.name, &output.wavName})
      if (!name->empty()) names.push_back(*name);
  std::vector<ReadFile> reads;
  for (const std::string& part : parts.paths()) reads.push_back({part, "It is the source being read."});
  refuseOutputs(names, reads, "Two streams would be written to it.");
}

// An audio output that may become a WAV creates its file when its stream's
// first packet says which.
void createOutputs(RunContext ctx, const std::vector<PlannedOutput>& planned) {
  for (const auto& output : planned) {
    if (!output.wavName.empty()) {
      const int box = groupBox(StreamGroup::Audio, outputSlot(output.output));
      ctx.state.audioConverters[static_cast<std::size_t>(outputSlot(output.output))] = std::make_unique<LpcmWavOutput>(
          LpcmWavPlan{output.wavName, output.name, output.name, ctx.state.selection.caption(box)}, ctx.window);
      continue;
    }
    auto file = std::make_unique<OutputFile>();
    file->create(output.name);
    ctx.state.outputs[static_cast<std::size_t>(output.output)] = std::move(file);
    ctx.window.log("Creating " + output.name);
  }
}

}  // namespace

void runDemux(RunContext ctx) {
  auto& state = ctx.state;
  auto& window = ctx.window;
  window.setButtonEnabled(Button::Demux, false);
  window.showPage(kStatusPage);

  state.selection = takeSelection(window);
  const SourceParts parts = sourceParts(ctx);
  state.frameCounts = {};
  std::vector<std::string> files;  // named in the log when a cancel cuts them short
  const PartWork demux{
      .status = [](int, const std::string& name) { return "Demuxing " + name; },
      .prepare =
          [&](int part) {
            if (part > 1) return;  // the outputs take both parts
            const auto planned = planOutputs(state.selection, parts.outputBase);
            checkOutputNames(planned, parts);
            for (const auto& output : planned)
              for (const std::string* name : {&output.wavName, &output.name})
                if (!name->empty()) files.push_back(*name);
            createOutputs(ctx, planned);
          },
      .pass = [&] { runPass(PassMode::Demux, ctx); },
  };
  passOverParts(ctx, parts, demux);

  if (ctx.live().cancelRequested()) {
    logRunCancelled(window, files);
  } else {
    logRunDone(window);
    logFrameCounts(ctx, 23976, 1000);
  }
  window.setButtonEnabled(Button::Demux, true);
}

}  // namespace kx
