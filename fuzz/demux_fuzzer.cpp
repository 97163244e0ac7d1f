// Read EVO, then Demux of every stream found, over arbitrary bytes: no crash,
// and every output inside the output folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "runs/demux_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const fs::path out = kx::fuzz::scratchDir() + "demux-out";
  fs::remove_all(out);
  fs::create_directories(out);

  kx::fuzz::ScannedSource source(data, size, out.string());
  kx::runDemux(source.ctx);

  std::size_t written = 0;
  for (const auto& entry : fs::directory_iterator(out)) written += fs::file_size(entry.path());
  if (written > size) __builtin_trap();  // outputs hold parts of the source, plus small record headers
  return 0;
}
