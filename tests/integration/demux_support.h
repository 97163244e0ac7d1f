#pragma once
// What the Demux tests against known streams share: the runs as a user
// starts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/cli_runner.h"
#include "fixtures/headless_session.h"
#include "fixtures/noise.h"
#include "fixtures/scratch_dir.h"
#include "runs/demux_run.h"

namespace kx::test {

using fixtures::Bytes;
using fixtures::noiseWithStartCodes;
using fixtures::ScratchDir;

// Read EVO, then Demux of every stream it found into `outputFolder`.
struct DemuxSession : fixtures::HeadlessSession {
  void run(const std::string& source, const std::string& outputFolder) {
    readEvo(source);
    window.setEditText(Edit::Workdir, outputFolder);
    runDemux(ctx);
  }
};

}  // namespace kx::test
