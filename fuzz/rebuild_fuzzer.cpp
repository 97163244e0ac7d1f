// Read EVO, then Rebuild with every other box unchecked, over arbitrary bytes:
// no crash, and the rebuilt file never larger than the source.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "runs/rebuild_run.h"
#include "scan/read_evo_run.h"
#include "shared/boxes.h"
#include "shared/source_selection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const fs::path out = kx::fuzz::scratchDir() + "rebuild-out";
  fs::create_directories(out);

  kx::ProgramState state;
  kx::fuzz::QuietWindow window;
  kx::RunContext ctx{state, window};
  window.setEditText(kx::Edit::EvoFile, kx::fuzz::writeInput("FEATURE_1.EVO", data, size));
  window.setEditText(kx::Edit::Workdir, out.string());
  kx::EVOadj(ctx);
  kx::bCheckClick(ctx);
  for (int box = 0; box < kx::kBoxCount; box += 2) window.setBoxChecked(box, false);
  kx::bRebuildClick(ctx);
  if (fs::file_size(out / "FEATURE_1.rebuilt.EVO") > size) __builtin_trap();
  return 0;
}
