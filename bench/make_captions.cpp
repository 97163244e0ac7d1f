// kestrix-bench-captions FILE [COUNT]: a sub-picture file as Demux writes it
// ("SP" records) with COUNT captions (2,000 by default, a feature's worth):
// 8-bit HD units of text-like lines, 1200x96 at the bottom of a 1920x1080
// picture, one every three seconds, each shown for two. What `kestrix-cli
// pgs` and the Matroska run convert in the benchmark of the conversion.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/noise.h"
#include "fixtures/subpicture_encoder.h"

namespace {

using namespace kx::fixtures;

// Glyph-like strokes: transparent gaps, a dark edge, grey anti-aliasing and
// white ink, as a subtitle renderer draws text.
Bytes captionUnit(std::uint32_t seed) {
  UnitPicture p;
  p.width = 1200, p.height = 96, p.x = 360, p.y = 940;
  for (std::size_t i = 0; i < 256; ++i) p.colours[i] = {static_cast<std::uint8_t>(16 + 219 * i / 255), 128, 128};
  p.transparency[0] = 255;
  p.stopDate = 176;  // 2.002 s
  p.pixels.assign(std::size_t{p.width} * p.height, 0);
  SeededRandom random{seed * 2654435761u + 1};
  for (std::size_t row = 16; row < 80; ++row) {
    std::uint8_t* line = p.pixels.data() + row * p.width;
    for (std::size_t x = 40 + random.next(20); x + 40 < p.width;) {
      const std::size_t ink = 2 + random.next(10);
      line[x] = 1;
      line[x + 1] = static_cast<std::uint8_t>(60 + random.next(120));
      for (std::size_t i = 2; i < ink; ++i) line[x + i] = 255;
      line[x + ink] = static_cast<std::uint8_t>(60 + random.next(120));
      line[x + ink + 1] = 1;
      x += ink + 4 + random.next(24);
    }
  }
  return encodeUnit(p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kestrix-bench-captions FILE [COUNT]\n");
    return 2;
  }
  const int count = argc > 2 ? std::stoi(argv[2]) : 2000;
  std::vector<Bytes> units;
  for (std::uint32_t k = 0; k < 16; ++k) units.push_back(captionUnit(k));
  Bytes file;
  for (int i = 0; i < count; ++i) {
    const TimedUnit record{90000 + static_cast<std::uint32_t>(i) * 270000,
                           units[static_cast<std::size_t>(i) % units.size()]};
    const Bytes bytes = spRecords(std::span(&record, 1));
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  writeBytes(argv[1], file);
  std::printf("%d captions, %zu bytes\n", count, file.size());
  return 0;
}
