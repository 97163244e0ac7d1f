#pragma once
// Whole 2048-byte packs for the Rebuild tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "fixtures/ps_builder.h"
#include "fixtures/scratch_dir.h"

namespace kx::test {

using fixtures::Bytes;
using fixtures::readBytes;
using fixtures::ScratchDir;

inline constexpr std::size_t kPack = fixtures::kPackSize;
inline constexpr int kNoSubstream = -1;

// One pack holding one packet, made by the program-stream builder:
//   0-13   pack header; the SCR is `fill` x 1000, so that packs differ
//   14-17  00 00 01 streamId, 18-19 PES_packet_length
//   20-21  0x81, 0x80 (PTS); 0x81 for 0xFD (PTS and a PES extension)
//   22     H: 5, or 8 for 0xFD (extension flags, 81, stream_id_extension)
//   28     0xBD: the sub-stream id (23 + H), then the rest of its private header
//          (only the id for sub-streams that the builder does not know)
//   30     0xFD: the stream_id_extension (22 + H)
//   then   64 payload bytes fill, fill + 1, ..., and a padding packet
// 0xBB gives a navigation pack (system header with audio bound 6, video
// bound 1, then the two 0xBF packets); 0xBE a pack of padding only.
inline Bytes pesPack(std::uint8_t streamId, int substream, std::uint8_t fill) {
  fixtures::PsBuilder b;
  if (streamId == 0xBB) {
    b.navPack(6, 1);
    return b.bytes();
  }
  Bytes payload(64);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(fill + i);
  b.beginPack(std::uint64_t{fill} * 1000);
  const fixtures::PesHeader stamped{.pts = 90000};
  if (streamId == 0xBD) {
    const auto id = static_cast<std::uint8_t>(substream);
    const bool known = (id >= 0x20 && id <= 0x3F) || (id >= 0x60 && id <= 0x7F) || (id >= 0x80 && id <= 0x8F) ||
                       (id >= 0xA0 && id <= 0xA7) || (id >= 0xB0 && id <= 0xB7) || (id >= 0xC0 && id <= 0xCF);
    if (known) {
      b.privatePes(id, stamped, payload);  // with the private header of its kind
    } else {
      b.pes(0xBD, stamped, std::span(&id, 1), payload);
    }
  } else if (streamId == 0xFD) {
    b.pes(0xFD, {.pts = 90000, .streamIdExtension = static_cast<std::uint8_t>(substream)}, payload);
  } else if (streamId == 0xBE) {
    b.padding(kPack - fixtures::kPackHeaderSize);
  } else {
    b.pes(streamId, stamped, payload);
  }
  b.endPack();
  return b.bytes();
}

// Where the id that a rebuild may rewrite sits.
inline std::size_t idOffset(std::uint8_t streamId) { return streamId == 0xBD ? 28 : streamId == 0xFD ? 30 : 17; }

// Byte 23 of the navigation pack's system header is audio bound << 2 | 0x01
// (CSPS flag), byte 24 is 0xE0 | video bound.
inline Bytes systemHeaderPack() { return pesPack(0xBB, kNoSubstream, 0); }

inline void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Index of the first byte where two files differ, for a readable failure.
inline std::size_t firstDifference(const Bytes& a, const Bytes& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

}  // namespace kx::test
