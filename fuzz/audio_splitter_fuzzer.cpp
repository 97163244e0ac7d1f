// Every audio frame splitter over one arbitrary stream. The first byte picks
// the codec and the length of the runs the rest is fed in; each run is a
// buffer of its own, so that ASan catches a read past it. Every frame given
// must be bytes of the stream, and they can not come to more than it holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/audio_splitters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr kx::AudioType kTypes[] = {kx::AudioType::Ac3, kx::AudioType::Eac3, kx::AudioType::Dts, kx::AudioType::Lpcm,
                                      kx::AudioType::Mlp};
  const auto type = kTypes[(data[0] & 0x0F) % std::size(kTypes)];
  const std::size_t piece = std::size_t{1} << (data[0] >> 4 & 0x0F);
  const auto splitter = kx::makeAudioSplitter(type, {24, 96000, 6});
  std::size_t given = 0;
  const kx::FrameSink sink = [&](const kx::Frame& frame) {
    if (frame.bytes.empty()) std::abort();
    given += frame.bytes.size();
  };
  std::uint64_t pts = 0;
  for (std::size_t at = 1; at < size; at += piece) {
    const std::vector<std::uint8_t> run(data + at, data + std::min(size, at + piece));
    splitter->feed(run, at % 3 == 1 ? std::optional(pts += 3000) : std::nullopt, sink);
  }
  splitter->finish(sink);
  if (given > size) std::abort();
  return 0;
}
