#include "runs/demux_run.h"

#include <memory>
#include <string>
#include <vector>

#include "runs/output_names.h"
#include "scan/pack_scanner.h"
#include "scan/read_evo_run.h"
#include "scan/source_check.h"
#include "shared/boxes.h"
#include "shared/error.h"
#include "shared/paths.h"
#include "shared/source_selection.h"
#include "shared/time_text.h"

namespace kx {

namespace {

// The boxes that own an output, in the order the outputs are created, and
// the extension setting of each group. cbVideo2..7 have no output.
struct OutputGroup {
  int firstBox;
  int firstOutput;
  int count;
  Edit extension;
};
constexpr OutputGroup kOutputGroups[] = {
    {videoBox(0), videoOutput(0), 2, Edit::VideoExt},
    {audioBox(0), audioOutput(0), 16, Edit::AudioExt},
    {subpictureBox(0), subpictureOutput(0), 16, Edit::SubExt},
};

struct PlannedOutput {
  int output;  // index into outputs
  std::string name;
};

// Where the run reads from: the source and its second part, which is read
// too when `continues` and it exists.
struct Sources {
  std::string source;
  std::string second;
  bool continues = false;  // cbContinue checked and the source is a first part
};

std::vector<PlannedOutput> planOutputs(const WindowOps& window, const std::string& base) {
  std::vector<PlannedOutput> planned;
  for (const auto& group : kOutputGroups) {
    const std::string extension = window.editText(group.extension);
    for (int k = 0; k < group.count; ++k) {
      const int box = group.firstBox + k;
      if (demuxesBox(window, box))
        planned.push_back({group.firstOutput + k, outputFileName(base, window.boxCaption(box), extension)});
    }
  }
  return planned;
}

// Refuses, before anything is created or truncated, an output that would
// overwrite a file the run reads or another output of the same run.
void checkOutputNames(const std::vector<PlannedOutput>& planned, const Sources& sources) {
  for (auto it = planned.begin(); it != planned.end(); ++it) {
    const std::string& name = it->name;
    const bool isSource =
        sameFile(name, sources.source) || (isFirstPart(fileNamePart(sources.source)) && sameFile(name, sources.second));
    if (isSource) throw Error("Cannot create file \"" + name + "\". It is the source being read.");
    for (auto other = planned.begin(); other != it; ++other)
      if (other->name == name) throw Error("Cannot create file \"" + name + "\". Two streams would be written to it.");
  }
}

void createOutputs(RunContext ctx, const std::vector<PlannedOutput>& planned) {
  for (const auto& output : planned) {
    auto file = std::make_unique<OutputFile>();
    file->create(output.name);
    ctx.state.outputs[static_cast<std::size_t>(output.output)] = std::move(file);
    ctx.window.log("Creating " + output.name);
  }
}

void demuxSources(RunContext ctx, const Sources& sources, const std::string& base) {
  auto& state = ctx.state;
  auto& window = ctx.window;
  window.log("Opening file " + state.evoFileName);
  window.slog("Opening", 0);
  state.source.open(sources.source);
  window.log("File size: " + std::to_string(wholeMbytes(state.source.size())) + " Mbytes.");
  warnIfNotProgramStream(ctx, sources.source);

  const auto planned = planOutputs(window, base);
  checkOutputNames(planned, sources);
  createOutputs(ctx, planned);

  window.slog("Demuxing " + fileNamePart(sources.source), 0);
  runPass(PassMode::Demux, ctx);
  if (window.optionChecked(OptionBox::Continue) && !state.cancelRequested && sources.continues &&
      fileExists(sources.second)) {
    state.source.close();
    state.source.open(sources.second);
    window.log("Continue on " + fileNamePart(sources.second));
    warnIfNotProgramStream(ctx, sources.second);
    window.slog("Demuxing " + fileNamePart(sources.second), 0);
    runPass(PassMode::Demux, ctx);
  }
}

// After a failure: the source and every output are closed, the outputs
// keeping what was written.
void closeAfterFailure(ProgramState& state) {
  state.source.close();
  try {
    state.closeOutputs();
  } catch (const Error&) {
    // The run's own failure is already on its way and is the one reported;
    // a second one met while flushing the other outputs (a full disk fails
    // them all) would only hide it.
  }
}

}  // namespace

void runDemux(RunContext ctx) {
  auto& state = ctx.state;
  auto& window = ctx.window;
  window.setButtonEnabled(Button::Demux, false);
  window.showPage(kStatusPage);

  Sources sources{window.editText(Edit::EvoFile), {}, false};
  sources.second = secondPartPath(sources.source);
  sources.continues = window.optionChecked(OptionBox::Continue) && isFirstPart(state.evoFileName);
  // The base name stays as the source choice set it; a run over both parts
  // names its outputs after the pair, once, however often it is repeated.
  const bool pair = sources.continues && fileExists(sources.second);
  const std::string base = outputBase(window.editText(Edit::Workdir), state.evoBaseName + (pair ? "_2" : ""));
  state.frameCounts = {0, 0};

  try {
    demuxSources(ctx, sources, base);
  } catch (...) {
    closeAfterFailure(state);
    throw;
  }
  state.source.close();
  state.closeOutputs();

  logRunDone(window);
  logFrameCounts(ctx, 23976, 1000);
  window.setButtonEnabled(Button::Demux, true);
}

}  // namespace kx
