/*
 * Keeps a sub-picture stream's packets in a work file and later plays them back into a
 * PgsConversion. PacketSpool::take() writes a small head before each packet's bytes, and
 * convertSpool() reads the same fields in the same order, so the two must change together.
 * Playback ends the conversion's stream but leaves its finish() to the caller.
 */
#include "subtitles/packet_spool.h"

#include <array>
#include <vector>

#include "base/byte_order.h"
#include "model/stream_timing.h"
#include "subtitles/pgs_conversion.h"

namespace kx {

namespace {

constexpr int kStampBytes = 8, kSizeBytes = 4;

void readExactly(SourceFile& source, std::uint8_t* into, std::size_t count) {
  if (source.read(into, count) != count)
    throw Error("The sub-picture work file \"" + source.path() + "\" ends inside a packet.");
}

}  // namespace

void PacketSpool::take(std::span<const std::uint8_t> run, std::optional<std::uint64_t> pts) {
  std::array<std::uint8_t, 1 + kStampBytes + kSizeBytes> head{};
  std::size_t used = 1;
  head[0] = pts ? 1 : 0;
  if (pts) writeBigEndian(head.data() + 1, *pts, kStampBytes), used += kStampBytes;
  // Without a stamp the size follows the flag directly, so a head is 5 bytes long, or 13 with one.
  writeBigEndian(head.data() + used, run.size(), kSizeBytes);
  file_.write(head.data(), used + kSizeBytes);
  file_.write(run.data(), run.size());
}

void convertSpool(const std::string& path, MediaTime shift, MediaTime nearTo, PgsConversion& conversion) {
  SourceFile source;
  source.open(path);
  conversion.setShift(shift);
  std::int64_t position = nearTo.ticks();
  std::vector<std::uint8_t> bytes;
  std::uint8_t stamped = 0;
  // The file may end only here, between packets; later in the loop a short read throws.
  while (source.read(&stamped, 1) == 1) {
    std::array<std::uint8_t, kStampBytes> stamp{};
    std::optional<std::int64_t> pts;
    if (stamped) {
      readExactly(source, stamp.data(), kStampBytes);
      // Each stamp is unwrapped against the one before; packets without one leave `position` as it
      // was.
      position = unwrapPts(position, readBigEndian(stamp.data(), kStampBytes));
      pts = position;
    }
    std::array<std::uint8_t, kSizeBytes> size{};
    readExactly(source, size.data(), kSizeBytes);
    bytes.resize(readBigEndian(size.data(), kSizeBytes));
    readExactly(source, bytes.data(), bytes.size());
    conversion.take(bytes, pts);
  }
  conversion.endStream();
}

}  // namespace kx
