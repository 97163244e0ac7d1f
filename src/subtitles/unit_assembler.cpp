#include "subtitles/unit_assembler.h"

#include <algorithm>

#include "subtitles/subpicture_unit.h"

namespace kx {

// Whether stamped bytes that come while a unit is short of its size begin
// the next unit. A stream keeps to one layout, and pixel or palette bytes
// pass for a classic header far more often than for an HD one.
bool UnitAssembler::opensNextUnit(std::span<const std::uint8_t> bytes) const {
  const auto hd = [](std::span<const std::uint8_t> b) { return b[0] == 0 && b[1] == 0; };
  return unit_.size() >= 2 && bytes.size() >= 2 && hd(unit_) == hd(bytes) && looksLikeUnitHeader(bytes);
}

void UnitAssembler::beginUnit() {
  state_ = State::Collecting;
  unitPts_ = *latestPts_;
  unitSize_ = 0;
  unit_.clear();
}

void UnitAssembler::push(std::span<const std::uint8_t> bytes, std::optional<std::int64_t> pts) {
  if (pts) {
    latestPts_ = pts;
    if (state_ == State::Collecting && opensNextUnit(bytes)) {
      sink_.skipped(unitPts_, "it is cut off by the next unit");
      state_ = State::Waiting;
    }
    if (state_ == State::Waiting || unit_.empty()) beginUnit();
  }
  while (!bytes.empty() && state_ == State::Collecting) {
    // Until the size is known, take only the header's bytes.
    const std::size_t wanted = unitSize_ ? unitSize_ - unit_.size() : (unit_.size() < 2 ? 2 : 6) - unit_.size();
    const std::size_t take = std::min(wanted, bytes.size());
    unit_.insert(unit_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (!unitSize_) {
      const auto size = announcedUnitSize(unit_);
      if (!size) continue;
      if (!possibleUnitSize(unit_, *size)) {
        sink_.skipped(unitPts_, "its size field can not be a unit's");
        state_ = State::Waiting;
        unit_.clear();
        return;
      }
      unitSize_ = *size;
    }
    if (unit_.size() == unitSize_) {
      sink_.unit(unit_, unitPts_);
      beginUnit();
    }
  }
}

void UnitAssembler::finish() {
  if (state_ == State::Collecting && !unit_.empty()) sink_.skipped(unitPts_, "the stream ends inside the unit");
  state_ = State::Waiting;
  unit_.clear();
}

}  // namespace kx
