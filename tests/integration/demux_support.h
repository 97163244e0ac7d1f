#pragma once
// What the Demux tests against known streams share: the runs as a user
// starts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/cli_runner.h"
#include "fixtures/noise.h"
#include "fixtures/scratch_dir.h"
#include "runs/demux_run.h"
#include "scan/read_evo_run.h"
#include "shared/headless_window.h"
#include "shared/source_selection.h"

namespace kx::test {

using fixtures::Bytes;
using fixtures::noiseWithStartCodes;
using fixtures::ScratchDir;

// Read EVO, then Demux of every stream it found into `outputFolder`.
struct DemuxSession {
  ProgramState state;
  HeadlessWindow window;
  RunContext ctx{state, window};

  void run(const std::string& source, const std::string& outputFolder) {
    window.setEditText(Edit::EvoFile, source);
    EVOadj(ctx);
    runReadEvo(ctx);
    window.setEditText(Edit::Workdir, outputFolder);
    runDemux(ctx);
  }
};

}  // namespace kx::test
