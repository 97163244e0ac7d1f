// The title reader over arbitrary bytes: it either gives titles whose fields
// hold together or refuses the text with kx::Error.
#include <cstddef>
#include <cstdint>

#include "base/error.h"
#include "disc/title_reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::fuzz::NullLog log;
  try {
    const kx::PlaylistTitles playlist = kx::readTitles({data, size}, "VPLST000.XPL", log);
    const std::size_t main = kx::mainTitleIndex(playlist.titles);
    if (main > playlist.titles.size()) __builtin_trap();
    for (const kx::DiscTitle& title : playlist.titles) {
      if (title.duration < kx::MediaTime() || title.name().empty()) __builtin_trap();
      for (std::size_t k = 1; k < title.clips.size(); ++k)
        if (title.clips[k].titleBegin < title.clips[k - 1].titleBegin) __builtin_trap();
    }
  } catch (const kx::Error&) {
  }
  return 0;
}
