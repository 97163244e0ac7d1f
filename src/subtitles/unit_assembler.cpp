#include "subtitles/unit_assembler.h"

#include <algorithm>

#include "subtitles/subpicture_unit.h"

namespace kx {

void UnitAssembler::beginUnit() {
  state_ = State::Collecting;
  unitPts_ = *latestPts_;
  unitSize_ = 0;
  unit_.clear();
}

void UnitAssembler::push(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> pts) {
  if (pts) {
    latestPts_ = pts;
    if (state_ == State::Waiting || (state_ == State::Collecting && unit_.empty())) beginUnit();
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
      const std::uint32_t least = unit_[0] == 0 && unit_[1] == 0 ? kHdHeaderSize : kClassicHeaderSize;
      if (*size <= least || *size > kMaxUnitSize) {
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
