// The Read EVO run over arbitrary bytes, with every report and the frame
// counter switched on; then the scan pass that reads past bytes in bulk
// against the one that takes every byte through the byte rules.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scan/pack_scanner.h"

namespace {

struct PassResult {
  std::vector<std::string> log;
  std::array<std::int32_t, 16> video{}, audio{};
  std::array<std::int32_t, 32> subpictures{};
  std::array<std::int32_t, 2> frames{};

  bool operator==(const PassResult&) const = default;
};

PassResult scanWith(void (*pass)(kx::PassMode, kx::RunContext), const std::string& path) {
  kx::ProgramState state;
  kx::HeadlessWindow window;
  kx::RunContext ctx{state, window};
  state.source.open(path);
  state.selection = kx::takeSelection(window);
  pass(kx::PassMode::Scan, ctx);
  state.source.close();
  return {window.lines, state.videoIds, state.audioIds, state.subpictureIds, state.frameCounts};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::fuzz::ScannedSource source(data, size);
  const std::string path = kx::fuzz::writeInput("bytes.EVO", data, size);
  if (!(scanWith(kx::runPass, path) == scanWith(kx::runPassByteByByte, path))) std::abort();
  return 0;
}
