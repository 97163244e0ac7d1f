// Read EVO, then Demux of every stream found, over arbitrary bytes: no crash,
// and every output inside the output folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "runs/demux_run.h"
#include "scan/read_evo_run.h"
#include "shared/source_selection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const fs::path out = kx::fuzz::scratchDir() + "demux-out";
  fs::remove_all(out);
  fs::create_directories(out);

  kx::ProgramState state;
  kx::fuzz::QuietWindow window;
  kx::RunContext ctx{state, window};
  window.setEditText(kx::Edit::EvoFile, kx::fuzz::writeInput("FEATURE_1.EVO", data, size));
  window.setEditText(kx::Edit::Workdir, out.string());
  kx::EVOadj(ctx);
  kx::bCheckClick(ctx);
  kx::bDemuxClick(ctx);

  std::size_t written = 0;
  for (const auto& entry : fs::directory_iterator(out)) written += fs::file_size(entry.path());
  if (written > size) __builtin_trap();  // outputs hold parts of the source, plus small record headers
  return 0;
}
