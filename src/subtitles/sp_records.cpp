#include "subtitles/sp_records.h"

namespace kx {

namespace {

bool fitsHeader(std::size_t position, std::uint8_t byte) {
  if (position == 0) return byte == 'S';
  if (position == 1) return byte == 'P';
  return position < 6 || byte == 0;
}

}  // namespace

void SpRecordReader::data(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && records_ > 0) units_.push(bytes);
}

void SpRecordReader::push(std::span<const std::uint8_t> bytes) {
  std::size_t runStart = 0;  // unit bytes from here to the byte being read go on in one piece
  for (std::size_t at = 0; at < bytes.size(); ++at) feed(bytes, at, runStart);
  data(bytes.subspan(runStart));
}

void SpRecordReader::feed(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t& runStart) {
  const std::uint8_t byte = bytes[at];
  if (heldCount_ == 0) {
    if (byte != 'S') return;
    data(bytes.subspan(runStart, at - runStart));
  } else if (!fitsHeader(heldCount_, byte)) {
    // Not a header after all: its first byte is unit data, and a header may
    // begin at any byte after it, this one too.
    const auto held = held_;
    const std::size_t count = heldCount_;
    heldCount_ = 0;
    data(std::span(held).first(1));
    push(std::span(held).subspan(1, count - 1));
    runStart = at;
    if (heldCount_ == 0 && byte != 'S') return;
    if (heldCount_ != 0 && !fitsHeader(heldCount_, byte)) return feed(bytes, at, runStart);
  }
  held_[heldCount_++] = byte;
  runStart = at + 1;
  if (heldCount_ < held_.size()) return;
  heldCount_ = 0;
  ++records_;
  const auto pts = static_cast<std::uint32_t>(held_[2] | held_[3] << 8 | held_[4] << 16) |
                   static_cast<std::uint32_t>(held_[5]) << 24;
  units_.push({}, pts);
}

void SpRecordReader::finish() {
  data(std::span(held_).first(heldCount_));
  heldCount_ = 0;
  units_.finish();
}

}  // namespace kx
