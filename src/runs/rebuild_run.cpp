#include "runs/rebuild_run.h"

#include <string>

#include "runs/rebuild_pass.h"
#include "scan/source_check.h"
#include "shared/error.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "shared/source_selection.h"
#include "shared/time_text.h"

namespace kx {

namespace {

// The run closes the shared source on every way out, failures included.
struct SourceCloser {
  SourceFile& source;
  ~SourceCloser() { source.close(); }
};

// The rebuilt file must never truncate a file that the run is about to read.
void refuseToReplace(const std::string& outputName, const std::string& source, const std::string& secondPart) {
  for (const std::string* input : {&source, &secondPart}) {
    if (input->empty()) continue;
    if (outputName == *input || sameFile(outputName, *input))
      throw Error("Cannot create file \"" + outputName + "\". It is the source file \"" + *input +
                  "\"; a rebuilt file never replaces its source.");
  }
}

// After a failure the output keeps what was copied before it; the first
// failure is the one reported, so a second one while closing is dropped.
void closeAfterFailure(OutputFile& output) noexcept {
  try {
    output.close();
  } catch (const Error&) {
  }
}

void copyFile(RunContext ctx, Renumbering& renumbering, OutputFile& output, const std::string& path) {
  ctx.window.slog("Rebuilding " + fileNamePart(path), 0);
  copyKeptPacks(ctx, renumbering, output);
}

}  // namespace

void runRebuild(RunContext ctx) {
  auto& state = ctx.state;
  auto& window = ctx.window;
  window.setButtonEnabled(Button::Demux, false);
  window.showPage(kStatusPage);

  // The run names its output with "_2" itself; evoBaseName is left as it is.
  std::string base = outputBase(window.editText(Edit::Workdir), state.evoBaseName);
  Renumbering renumbering;
  const std::string sourcePath = window.editText(Edit::EvoFile);
  const bool continues = window.optionChecked(OptionBox::Continue) && isFirstPart(state.evoFileName);
  const std::string secondPath = continues ? secondPartPath(sourcePath) : std::string();
  if (continues && fileExists(secondPath)) base += "_2";
  const std::string outputName = base + ".rebuilt.EVO";

  window.log("Opening file " + state.evoFileName);
  window.slog("Opening", 0);
  SourceCloser closer{state.source};
  state.source.open(sourcePath);
  window.log("File size: " + std::to_string(wholeMbytes(state.source.size())) + " Mbytes.");
  warnIfNotProgramStream(ctx, sourcePath);

  refuseToReplace(outputName, sourcePath, secondPath);
  OutputFile output;
  output.create(outputName);
  window.log("Creating " + outputName);
  try {
    copyFile(ctx, renumbering, output, sourcePath);
    if (window.optionChecked(OptionBox::Continue) && !state.cancelRequested && continues && fileExists(secondPath)) {
      state.source.close();
      state.source.open(secondPath);
      window.log("Continue on " + fileNamePart(secondPath));
      warnIfNotProgramStream(ctx, secondPath);
      copyFile(ctx, renumbering, output, secondPath);
    }
  } catch (...) {
    closeAfterFailure(output);
    throw;
  }
  state.source.close();
  output.close();

  logRunDone(window);
  window.setButtonEnabled(Button::Rebuild, true);
}

}  // namespace kx
