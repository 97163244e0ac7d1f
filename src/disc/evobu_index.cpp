#include "disc/evobu_index.h"

#include <algorithm>
#include <cstdlib>

#include "scan/pack_header.h"
#include "base/byte_order.h"

namespace kx {

namespace {

constexpr std::uint8_t kPrivateStream2 = 0xBF;
constexpr std::uint8_t kExtendedStream = 0xFD;  // VC-1: the stream id extension tells main from sub video
constexpr std::uint8_t kMainVc1Extension = 0x55;
constexpr std::uint64_t kStampMask = (std::uint64_t{1} << 33) - 1;

// The main video of an HD DVD: MPEG-2 at E0, H.264 at E2, VC-1 at FD/55
// (E1, E3 and FD/56 are the secondary video of picture-in-picture).
constexpr bool isMainVideoId(std::uint8_t id) { return id == 0xE0 || id == 0xE2 || id == kExtendedStream; }

bool startCodeAt(std::span<const std::uint8_t> b, std::size_t at, std::uint8_t id) {
  return at + 4 <= b.size() && b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1 && b[at + 3] == id;
}

std::uint64_t stampAt(const std::uint8_t* p) {
  return (std::uint64_t{p[0] & 0x0Eu} << 29) | (std::uint64_t{p[1]} << 22) | (std::uint64_t{p[2] & 0xFEu} << 14) |
         (std::uint64_t{p[3]} << 7) | (std::uint64_t{p[4]} >> 1);
}

// The stream id extension of a PES header with the extension flag, if the
// header holds one: past the optional fields that the flags announce.
std::optional<std::uint8_t> streamIdExtension(std::span<const std::uint8_t> b, std::size_t header) {
  const std::uint8_t flags = b[header + 7];
  std::size_t at = header + 9 + ((flags & 0x80) ? 5 : 0) + ((flags & 0x40) ? 5 : 0) + ((flags & 0x20) ? 6 : 0) +
                   ((flags & 0x10) ? 3 : 0) + ((flags & 0x08) ? 1 : 0) + ((flags & 0x04) ? 2 : 0);
  if (!(flags & 0x01) || at >= b.size()) return std::nullopt;
  const std::uint8_t ext = b[at++];
  if (ext & 0x80) at += 16;                                      // PES_private_data
  if ((ext & 0x40) && at < b.size()) at += 1 + b[at];            // pack_header_field
  if (ext & 0x20) at += 2;                                       // program_packet_sequence_counter
  if (ext & 0x10) at += 2;                                       // P-STD_buffer
  if (!(ext & 0x01) || at + 1 >= b.size()) return std::nullopt;  // PES_extension_field
  return b[at + 1];
}

// The PTS of a main-video PES header at `header`, if it carries one.
std::optional<std::uint64_t> mainVideoPts(std::span<const std::uint8_t> b, std::size_t header) {
  if (header + 14 > b.size() || !isMainVideoId(b[header + 3]) || (b[header + 6] & 0xC0) != 0x80) return std::nullopt;
  if (!(b[header + 7] & 0x80)) return std::nullopt;
  if (b[header + 3] == kExtendedStream && streamIdExtension(b, header) != kMainVc1Extension) return std::nullopt;
  return stampAt(&b[header + 9]);
}

}  // namespace

void EvobuIndex::feed(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::int64_t packOffset = offset_ - static_cast<std::int64_t>(inPack_);
    if (inPack_ == 0 && bytes.size() >= kPackSize) {  // a whole pack in place: no copy
      takePack(bytes.first(kHeadSize), packOffset);
      bytes = bytes.subspan(kPackSize);
      offset_ += static_cast<std::int64_t>(kPackSize);
      continue;
    }
    const std::size_t take = std::min(bytes.size(), kPackSize - inPack_);
    if (inPack_ < kHeadSize) {
      const std::size_t copy = std::min(take, kHeadSize - inPack_);
      std::copy_n(bytes.begin(), copy, head_.begin() + static_cast<std::ptrdiff_t>(inPack_));
      if (inPack_ + copy == kHeadSize) takePack(head_, packOffset);
    }
    inPack_ = (inPack_ + take) % kPackSize;
    offset_ += static_cast<std::int64_t>(take);
    bytes = bytes.subspan(take);
  }
}

void EvobuIndex::takePack(std::span<const std::uint8_t> head, std::int64_t packOffset) {
  if (!startCodeAt(head, 0, 0xBA) || !hasPackMarkers(&head[4])) return;
  std::size_t at = kPackHeaderSize + (head[13] & 0x07);
  if (startCodeAt(head, at, system_header::kStreamId)) {
    at += system_header::kFixedBytes + readBe16(&head[at + system_header::kLengthAt]);
    if (startCodeAt(head, at, kPrivateStream2)) evobus_.push_back({packOffset, std::nullopt});
    return;
  }
  if (const std::optional<std::uint64_t> pts = mainVideoPts(head, at)) takeVideoPts(*pts);
}

void EvobuIndex::takeVideoPts(std::uint64_t pts) {
  if (!firstPts_) firstPts_ = pts;
  // Within half the 33-bit range of the first stamp: a later wrap counts on.
  std::int64_t since = static_cast<std::int64_t>((pts - *firstPts_) & kStampMask);
  if (since > static_cast<std::int64_t>(kStampMask / 2)) since -= static_cast<std::int64_t>(kStampMask + 1);
  lastPts_ = std::max(lastPts_.value_or(since), since);
  // Pictures come in decode order: the nearest two stamps in a row, either
  // way, are one picture apart.
  const std::int64_t step = previousPts_ ? std::abs(since - *previousPts_) : 0;
  if (step > 0 && (pictureTicks_ == 0 || step < pictureTicks_)) pictureTicks_ = step;
  previousPts_ = since;
  if (!evobus_.empty()) {
    std::optional<std::int64_t>& first = evobus_.back().firstVideoPts;
    first = std::min(first.value_or(since), since);
  }
}

}  // namespace kx
