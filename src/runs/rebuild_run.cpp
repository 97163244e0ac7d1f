#include "runs/rebuild_run.h"

#include <string>
#include <vector>

#include "runs/rebuild_pass.h"
#include "scan/source_parts.h"
#include "base/files.h"
#include "base/output_refusal.h"
#include "model/run_end.h"

namespace kx {

namespace {

// The rebuilt file must never truncate a file that the run is about to
// read, nor anything that is not a file.
void refuseToReplace(const std::string& outputName, const SourceParts& parts) {
  std::vector<ReadFile> reads;
  for (const std::string& part : parts.paths())
    reads.push_back({part, "It is the source file \"" + part + "\"; a rebuilt file never replaces its source."});
  refuseOutputs({&outputName, 1}, reads);
}

}  // namespace

void runRebuild(RunContext ctx) {
  auto& window = ctx.window;
  window.setButtonEnabled(Button::Demux, false);
  window.showPage(kStatusPage);

  ctx.state.selection = takeSelection(window);
  const SourceParts parts = sourceParts(ctx);
  const std::string outputName = parts.outputBase + ".rebuilt.EVO";
  Renumbering renumbering;
  OutputFile output;
  const PartWork rebuild{
      .status = [](int, const std::string& name) { return "Rebuilding " + name; },
      .prepare =
          [&](int part) {
            if (part > 1) return;  // one rebuilt file of both parts
            refuseToReplace(outputName, parts);
            output.create(outputName);
            window.log("Creating " + outputName);
          },
      .pass = [&] { copyKeptPacks(ctx, renumbering, output); },
      .output = &output,
  };
  passOverParts(ctx, parts, rebuild);

  if (ctx.live().cancelRequested())
    logRunCancelled(window, {&outputName, 1});
  else
    logRunDone(window);
  window.setButtonEnabled(Button::Rebuild, true);
}

}  // namespace kx
