/*
 * Splits a record file into stretches of unit bytes and hands them to the assembler with their
 * stamps. push() collects bytes in held_, scan() looks for headers, and data() passes on what lies
 * between them. finish() must follow the last push(), or the held tail is lost.
 */
#include "subtitles/sp_records.h"

#include <algorithm>
#include <utility>

#include "base/byte_order.h"

#include "subtitles/subpicture_unit.h"

namespace kx {

namespace {

// A record header and the unit header behind it, which is what makes it one.
constexpr std::size_t kLookAhead = kSpRecordHeaderSize + kHdHeaderSize;

bool isRecordHeader(std::span<const std::uint8_t> at) {
  return at.size() >= kSpRecordHeaderSize && at[0] == 'S' && at[1] == 'P' && at[6] == 0 && at[7] == 0 && at[8] == 0 &&
         at[9] == 0 && looksLikeUnitHeader(at.subspan(kSpRecordHeaderSize));
}

}  // namespace

std::int64_t SpRecordReader::unwrap(std::uint32_t pts) {
  // The signed 32-bit difference picks the nearest position: after 0xFFFFFF00, a stamp of 0x100
  // lies 512 ticks on, at 0x100000100.
  lastPts_ =
      lastPts_ ? *lastPts_ + static_cast<std::int32_t>(pts - static_cast<std::uint32_t>(*lastPts_)) : std::int64_t{pts};
  return *lastPts_;
}

void SpRecordReader::data(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || records_ == 0) return;
  units_.push(bytes, std::exchange(stamp_, std::nullopt));
}

void SpRecordReader::push(std::span<const std::uint8_t> bytes) {
  held_.insert(held_.end(), bytes.begin(), bytes.end());
  scan(false);
}

// Passes on everything before the last bytes that could still open a
// header whose rest has not come yet.
void SpRecordReader::scan(bool atEnd) {
  const std::span<const std::uint8_t> all(held_);
  // Any position before `last` has the full look-ahead behind it, so a header there can be judged
  // whole.
  const std::size_t last = atEnd ? all.size() : all.size() - std::min(all.size(), kLookAhead - 1);
  std::size_t from = 0, at = 0;
  while (at < last) {
    const auto s = std::find(all.begin() + static_cast<std::ptrdiff_t>(at),
                             all.begin() + static_cast<std::ptrdiff_t>(last), std::uint8_t{'S'});
    at = static_cast<std::size_t>(s - all.begin());
    if (at >= last) break;
    if (!isRecordHeader(all.subspan(at))) {
      ++at;
      continue;
    }
    // Must run before the count and stamp change: these bytes belong to the record before, and
    // those ahead of the first header are dropped.
    data(all.subspan(from, at - from));
    ++records_;
    const std::uint8_t* p = all.data() + at + 2;
    stamp_ = unwrap(static_cast<std::uint32_t>(readLittleEndian(p, 4)));
    at += kSpRecordHeaderSize;
    from = at;
  }
  const std::size_t keep = std::max(from, last);
  data(all.subspan(from, keep - from));
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(keep));
}

void SpRecordReader::finish() {
  scan(true);
  units_.finish();
}

}  // namespace kx
