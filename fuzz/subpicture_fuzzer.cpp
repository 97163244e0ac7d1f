// One arbitrary input as a sub-picture unit (decoded, and written as PGS
// when it decodes) and as a record file that Demux could have written (its
// units found and decoded). The input buffer is exactly the unit, so that
// ASan catches any read past it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "subtitles/pgs_writer.h"
#include "subtitles/sp_records.h"
#include "subtitles/subpicture_unit.h"
#include "subtitles/unit_assembler.h"

namespace {

// Areas have 12-bit coordinates: every decoded picture fits on this plane.
constexpr std::uint16_t kPlane = 8192;

void writePgs(const kx::DecodedUnit& unit, std::vector<std::uint8_t>& out) {
  kx::PgsWriter writer(kPlane, kPlane);
  writer.show(unit.bitmap, unit.startDelay, unit.endDelay, unit.paletteChanges, out);
  writer.finish(std::nullopt, out);
}

struct DecodingSink : kx::UnitSink {
  void unit(std::span<const std::uint8_t> bytes, std::int64_t) override {
    if (kx::decodeUnit(bytes, decoded) == kx::UnitFault::None) writePgs(decoded, out), out.clear();
  }
  void skipped(std::int64_t, std::string_view why) override { total += why.size(); }
  kx::DecodedUnit decoded;
  std::vector<std::uint8_t> out;
  std::size_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  kx::DecodedUnit unit;
  std::vector<std::uint8_t> out;
  if (kx::decodeUnit(input, unit) == kx::UnitFault::None) writePgs(unit, out);

  DecodingSink sink;
  kx::UnitAssembler units(sink);
  kx::SpRecordReader records(units);
  records.push(input.first(size / 2));
  records.push(input.subspan(size / 2));
  records.finish();
  return 0;
}
