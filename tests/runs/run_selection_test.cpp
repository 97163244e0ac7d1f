// A run takes the boxes once, when it begins: a box unchecked while the pass
// runs (here at its first progress point, where a window's clicks land)
// changes none of the outputs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/headless_session.h"
#include "fixtures/noise.h"
#include "fixtures/ps_builder.h"
#include "fixtures/scratch_dir.h"
#include "model/boxes.h"
#include "runs/demux_run.h"
#include "runs/rebuild_run.h"

namespace kx {
namespace {

using namespace kx::fixtures;

TEST(RunSelection, ABoxUncheckedDuringThePassChangesNoOutput) {
  ScratchDir dir{"kx-run-selection-"};
  // Past 4 MiB, so that the pass lets the window's events run once.
  const Bytes video = noiseWithoutStartCodes(4700000, 1);
  const Bytes audio = noiseWithoutStartCodes(300000, 2);
  PsBuilder b;
  mux(b, {{Kind::Mpeg2Video, 0xE0, video}, {Kind::Ac3, 0x80, audio}});
  const std::string source = dir.write("movie.EVO", b.bytes());
  const std::string base = dir.at("movie");
  const struct {
    const char* what;
    void (*run)(RunContext);
    std::vector<std::pair<std::string, Bytes>> outputs;  // each file and what it is to hold
  } runs[] = {
      {"Demux", runDemux, {{base + ".MPEG-2.stream.0.mpv", video}, {base + ".DD.stream.00.mpa", audio}}},
      {"Rebuild", runRebuild, {{base + ".rebuilt.EVO", b.bytes()}}},  // every stream kept, ids as they were
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    HeadlessSession s;
    s.window.setEditText(Edit::Workdir, dir.path.string());
    s.readEvo(source);
    int clicks = 0;
    s.window.onProcessEvents = [&] {
      ++clicks;
      s.window.setBoxChecked(audioBox(0), false);
      s.window.setBoxChecked(videoBox(0), false);
    };
    run.run(s.ctx);
    ASSERT_GT(clicks, 0);
    for (const auto& [name, expected] : run.outputs) EXPECT_TRUE(readBytes(name) == expected) << name;
  }
}

}  // namespace
}  // namespace kx
