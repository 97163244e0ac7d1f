#pragma once
// Hand-built program-stream bytes for the scanner's tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

#include "fixtures/scratch_dir.h"
#include "shared/headless_window.h"
#include "shared/program_state.h"

namespace kx::test {

using fixtures::Bytes;
using fixtures::readBytes;
using fixtures::ScratchDir;

// A 5-byte PTS/DTS field: prefix nibble, then the 33-bit stamp with marker bits.
inline Bytes stamp(std::uint32_t v, std::uint8_t prefix = 0x2) {
  return {static_cast<std::uint8_t>(prefix << 4 | ((v >> 29) & 0x06) | 1), static_cast<std::uint8_t>(v >> 22),
          static_cast<std::uint8_t>(((v >> 14) & 0xFE) | 1), static_cast<std::uint8_t>(v >> 7),
          static_cast<std::uint8_t>(((v << 1) & 0xFE) | 1)};
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// 00 00 01 id, PES_packet_length, 0x81, flags, header data length, header data, payload.
inline Bytes pes(std::uint8_t id, std::uint8_t flags, const Bytes& headerData, const Bytes& payload) {
  const std::size_t length = 3 + headerData.size() + payload.size();
  Bytes p = {0, 0, 1, id, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0x81, flags,
             static_cast<std::uint8_t>(headerData.size())};
  return cat({p, headerData, payload});
}

inline Bytes ptsPes(std::uint8_t id, std::uint32_t pts, const Bytes& payload) {
  return pes(id, 0x80, stamp(pts), payload);
}

// A video packet with PTS and DTS; the scanner keeps the PTS as videoPts.
inline Bytes ptsDtsPes(std::uint8_t id, std::uint32_t pts, const Bytes& payload) {
  return pes(id, 0xC0, cat({stamp(pts, 0x3), stamp(pts, 0x1)}), payload);
}

// VC-1 under the extended stream id: PES extension with extension-2 carrying
// stream_id_extension (0x55 or 0x56).
inline Bytes vc1Pes(std::uint8_t extension, std::uint32_t pts, const Bytes& payload) {
  return pes(0xFD, 0xC1, cat({stamp(pts, 0x3), stamp(pts, 0x1), {0x01, 0x81, extension}}), payload);
}

// 14-byte MPEG-2 pack header.
inline Bytes packHeader() { return {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8}; }

// System header with the given bounds right behind a pack header.
inline Bytes systemHeader(int videoBound, int audioBound) {
  return {0, 0, 1, 0xBB, 0, 6, 0x80, 0x00, 0x01, static_cast<std::uint8_t>(audioBound << 2 | 0x03),
          static_cast<std::uint8_t>(0xE0 | videoBound), 0xFF};
}

// Padding packet of exactly `total` bytes (at least 6).
inline Bytes padding(std::size_t total) {
  Bytes p = {0, 0, 1, 0xBE, static_cast<std::uint8_t>((total - 6) >> 8), static_cast<std::uint8_t>(total - 6)};
  p.resize(total, 0xFF);
  return p;
}

// Each piece in a pack of its own, padded to 2048 bytes.
inline Bytes packs(std::initializer_list<Bytes> pieces) {
  Bytes all;
  for (const auto& piece : pieces) {
    Bytes pack = cat({packHeader(), piece});
    if (pack.size() + 6 <= 2048) pack = cat({pack, padding(2048 - pack.size())});
    all.insert(all.end(), pack.begin(), pack.end());
  }
  return all;
}

}  // namespace kx::test
