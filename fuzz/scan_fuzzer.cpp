// The Read EVO run over arbitrary bytes, with every report and the frame
// counter switched on.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "scan/read_evo_run.h"
#include "shared/source_selection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::ProgramState state;
  kx::fuzz::QuietWindow window;
  kx::RunContext ctx{state, window};
  window.setEditText(kx::Edit::EvoFile, kx::fuzz::writeInput("FEATURE_1.EVO", data, size));
  kx::EVOadj(ctx);
  kx::bCheckClick(ctx);
  return 0;
}
