/*
 * Feeds foreignSourceKind the opening bytes of different file types and compares its verdict. An
 * empty optional means a program stream; anything else yields a phrase, and unrecognised or empty
 * input yields "its kind is unknown" instead of an empty result. The helpers build the heads that
 * are not made from pack headers, and one table drives all the checks.
 */
#include "scan/source_check.h"

#include <gtest/gtest.h>

#include <random>

#include "fixtures/ps_builder.h"

namespace kx::test {
namespace {

using namespace kx::fixtures;
using namespace std::string_view_literals;

// Takes a string_view because the signatures contain zero bytes: the sv literals keep their full
// length, where a plain C string would end at the first \0.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes randomBytes(std::size_t size, unsigned seed) {
  // The standard fixes the output of mt19937 for a given seed, so the bytes are the same on every
  // run.
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// `count` packets of `size` bytes, each with the sync byte 0x47 at `syncAt`.
Bytes transportPackets(std::size_t size, std::size_t syncAt, int count) {
  Bytes bytes(size * static_cast<std::size_t>(count), 0xFF);
  // With size 192, syncAt 4 and count 3, the sync bytes land at offsets 4, 196 and 388. syncAt
  // must be less than size, or the last write falls outside the buffer.
  for (int k = 0; k < count; ++k) bytes[static_cast<std::size_t>(k) * size + syncAt] = 0x47;
  return bytes;
}

TEST(SourceCheck, NamesWhatTheFirstBytesLookLike) {
  const Bytes program = packsOf({pesPacket(0xBD, {.pts = 1}, {0x80, 1, 0, 1, 9})});
  Bytes mpeg1Pack = packHeader();
  mpeg1Pack[4] = 0x21;  // '0010' and a marker: an MPEG-1 pack header
  Bytes noMuxRateMarkers = packHeader();
  // Clears the two marker bits at the end of this byte, while the start code stays intact.
  noMuxRateMarkers[12] = 0x00;
  Bytes cutShort = packHeader();
  // Only the last byte goes, so the start code and markers remain: a pack header has to be
  // complete to count.
  cutShort.pop_back();
  const struct {
    const char* what;
    Bytes head;
    std::optional<std::string> kind;  // nothing: a program stream
  } cases[] = {
      {"EVO packs", program, std::nullopt},
      {"packs after junk, cut anywhere", joined({randomBytes(777, 1), program}), std::nullopt},
      {"a pack at the second 2048 bytes", joined({Bytes(2048, 0), program}), std::nullopt},
      {"a lone pack header", packHeader(), std::nullopt},
      {"a pack header without its mux_rate markers", noMuxRateMarkers, "its kind is unknown"},
      {"a pack header cut short", cutShort, "its kind is unknown"},
      {"MPEG-1 system stream", joined({mpeg1Pack, Bytes(100, 0xFF)}), "it looks like an MPEG-1 system stream"},
      {"HD DVD time map", text("HDDVD_TMAP00\0\0\0\x01"sv), "it looks like an HD DVD time map"},
      {"HD DVD VTI", text("ADVANCED-VTS\0\0\0\x02"sv), "it looks like an HD DVD navigation file"},
      {"HD DVD standard IFO", text("STANDARD-VTS\0\0\0\x02"sv), "it looks like an HD DVD navigation file"},
      {"DVD IFO", text("DVDVIDEO-VTS\0\0\0\x02"sv), "it looks like a DVD navigation file"},
      {"AVI", text("RIFF\x10\0\0\0AVI LIST"sv), "it looks like an AVI or other RIFF file"},
      {"QuickTime", text("\0\0\0\x08wide\0\0\0\x10mdat"sv), "it looks like an MP4 or QuickTime file"},
      {"188-byte packets", transportPackets(188, 0, 3), "it looks like an MPEG transport stream with 188-byte packets"},
      {"192-byte packets", transportPackets(192, 4, 3), "it looks like an MPEG transport stream with 192-byte packets"},
      {"one sync byte is no transport stream", transportPackets(188, 0, 1), "its kind is unknown"},
      {"random bytes", randomBytes(kSourceCheckSize, 2), "its kind is unknown"},
      {"empty", {}, "its kind is unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(foreignSourceKind(c.head), c.kind) << c.what;
}

}  // namespace
}  // namespace kx::test
