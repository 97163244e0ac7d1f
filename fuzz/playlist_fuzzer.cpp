// Read XPL over arbitrary bytes, with a source chosen so that a title can match.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "playlist/playlist_reader.h"
#include "base/error.h"
#include "model/source_selection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::ProgramState state;
  kx::fuzz::QuietWindow window;
  kx::RunContext ctx{state, window};
  window.setEditText(kx::Edit::EvoFile, "/disc/HVDVD_TS/FEATURE_1.EVO");
  kx::sourcePathChanged(ctx);
  window.setEditText(kx::Edit::XplFile, kx::fuzz::writeInput("VPLST000.XPL", data, size));
  kx::playlistPathChanged(ctx);
  try {
    kx::runReadXpl(ctx);
  } catch (const kx::Error&) {
    // A malformed index is the reader's one error; it must leave the file closed.
    if (state.source.isOpen()) __builtin_trap();
  }
  return 0;
}
