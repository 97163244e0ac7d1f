// Read EVO, then Rebuild with every other box unchecked, over arbitrary bytes:
// no crash, and the rebuilt file never larger than the source.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "runs/rebuild_run.h"
#include "model/boxes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const fs::path out = kx::fuzz::scratchDir() + "rebuild-out";
  fs::create_directories(out);

  kx::fuzz::ScannedSource source(data, size, out.string());
  for (int box = 0; box < kx::kBoxCount; box += 2) source.window.setBoxChecked(box, false);
  kx::runRebuild(source.ctx);
  if (fs::file_size(out / "FEATURE_1.rebuilt.EVO") > size) __builtin_trap();
  return 0;
}
