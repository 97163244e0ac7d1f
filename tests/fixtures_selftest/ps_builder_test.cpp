/*
 * Checks the bytes PsBuilder writes, both through a small parser and against literal bytes. Muxed
 * input is taken apart again by walk, and the result is compared with the source data and with the
 * placements that mux returns. The other tests pin header fields, the navigation pack, refused
 * packs, lead-in alignment and the expected sub-picture output. The input is noise with start
 * codes in it, so a reader has to follow packet lengths instead of searching for start codes.
 */
#include "fixtures/ps_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "fixtures/noise.h"

namespace kx::fixtures {
namespace {

// Joins the 33 bits of a PTS or DTS from its five bytes: 3 bits, then 8, 7, 8 and 7. The prefix
// and the marker bits are masked or shifted out, so a wrong marker goes unnoticed here; the
// literal byte comparisons cover those. For 21 00 05 BF 21 the sum is 65536 + 24448 + 16 = 90000.
std::uint64_t readStamp(const std::uint8_t* p) {
  return (std::uint64_t{p[0]} & 0x0E) << 29 | std::uint64_t{p[1]} << 22 | (std::uint64_t{p[2]} & 0xFE) << 14 |
         std::uint64_t{p[3]} << 7 | std::uint64_t{p[4]} >> 1;
}

// Gives the bytes between the PES header and the elementary data in private stream 1, counting the
// sub-stream id itself. Sub-pictures have only that id, LPCM has 7 bytes, MLP 5 and the other ids
// 4.
std::size_t privateHeaderOf(std::uint8_t subId) {
  if (subId < 0x80) return 1;
  if (subId >= 0xA0 && subId <= 0xA7) return 7;
  if (subId >= 0xB0 && subId <= 0xB7) return 5;
  return 4;
}

// An independent reading of the packs: every pack is 2048 bytes, begins with
// a 14-byte pack header and holds whole packets. The elementary streams are
// keyed by stream id << 8 | sub-stream id (private stream 1) or extension (0xFD).
struct Walk {
  std::map<std::uint32_t, Bytes> streams;
  std::map<std::uint32_t, std::vector<std::uint64_t>> pts;
  std::size_t packs = 0;
  std::size_t systemHeaders = 0;
};

// Returns a value, so it can use EXPECT but not ASSERT, which needs a void function. A failed
// check is therefore recorded and the walk goes on.
Walk walk(const Bytes& in) {
  Walk w;
  EXPECT_EQ(in.size() % kPackSize, 0u);
  for (std::size_t pack = 0; pack + kPackSize <= in.size(); pack += kPackSize) {
    ++w.packs;
    const std::uint8_t* p = in.data() + pack;
    EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA) << "pack at " << pack;
    EXPECT_EQ(p[13] & 0x07, 0) << "pack stuffing";
    std::size_t at = kPackHeaderSize;
    while (at < kPackSize) {
      EXPECT_TRUE(p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1) << "packet at " << pack + at;
      const std::uint8_t id = p[at + 3];
      const std::size_t length = std::size_t{p[at + 4]} << 8 | p[at + 5];
      const std::size_t end = at + 6 + length;
      if (id == 0xBB) ++w.systemHeaders;
      // System headers (0xBB), padding (0xBE) and navigation packets (0xBF) carry no elementary
      // stream and are stepped over by their length alone.
      if (id >= 0xBD && id != 0xBE && id != 0xBF) {
        const std::uint8_t* h = p + at + 6;
        std::size_t payload = at + 9 + h[2];
        std::uint32_t key = std::uint32_t{id} << 8;
        if (id == 0xFD && (h[1] & 0x01)) {
          // The PES extension follows the stamps: 10 bytes for PTS and DTS, 5 for PTS alone. Bit 0
          // of its flags announces extension-2, and bit 4 a two-byte P-STD field ahead of it. In
          // 1F 61 E8 81 55 both are set, so the stream id extension 0x55 is at index 4; without
          // P-STD it would be at index 2.
          const std::uint8_t* ext = h + 3 + ((h[1] & 0xC0) == 0xC0 ? 10 : (h[1] & 0x80) ? 5 : 0);
          if (ext[0] & 0x01) key |= ext[(ext[0] & 0x10) ? 4 : 2];
        }
        if (id == 0xBD) {
          key |= p[payload];
          payload += privateHeaderOf(p[payload]);
        }
        if (h[1] & 0x80) w.pts[key].push_back(readStamp(h + 3));
        w.streams[key].insert(w.streams[key].end(), p + payload, p + end);
      }
      at = end;
    }
    // Packet lengths must add up to exactly one pack; a packet that runs past the end leaves at
    // larger than kPackSize.
    EXPECT_EQ(at, kPackSize) << "pack at " << pack;
  }
  return w;
}

TEST(PsBuilder, MuxedStreamsComeBackByteForByteInFullPacks) {
  // Sizes chosen around the room in one pack: a 4-byte private header with a
  // PTS leaves 2016 bytes, so 4029 leaves 3 bytes in the last pack (stuffed).
  const Bytes video = noiseWithStartCodes(9000, 1), vc1 = noiseWithStartCodes(2500, 2),
              ac3 = noiseWithStartCodes(4029, 3), dts = noiseWithStartCodes(700, 4),
              eac3 = noiseWithStartCodes(3000, 5), lpcm = noiseWithStartCodes(1500, 6),
              mlp = noiseWithStartCodes(2100, 7), sub = noiseWithStartCodes(300, 8), ext = noiseWithStartCodes(40, 9),
              mpa = noiseWithStartCodes(1, 10);
  const struct {
    Kind kind;
    std::uint8_t id;
    const Bytes& data;
    std::uint32_t key;
  } cases[] = {
      {Kind::Mpeg2Video, 0xE0, video, 0xE000},  {Kind::Vc1Video, 0x56, vc1, 0xFD56},
      {Kind::Ac3, 0x80, ac3, 0xBD80},           {Kind::Dts, 0x89, dts, 0xBD89},
      {Kind::Eac3, 0xC2, eac3, 0xBDC2},         {Kind::Lpcm, 0xA0, lpcm, 0xBDA0},
      {Kind::Mlp, 0xB0, mlp, 0xBDB0},           {Kind::Subpicture, 0x35, sub, 0xBD35},
      {Kind::ExtSubpicture, 0x61, ext, 0xBD61}, {Kind::MpegAudio, 0xC0, mpa, 0xC000},
  };
  std::vector<Track> tracks;
  for (const auto& c : cases) tracks.push_back({c.kind, c.id, c.data, {.dts = isVideo(c.kind)}, std::nullopt, 0});
  // Index 1 is the VC-1 track. With P-STD set, its extension-2 sits behind another field, which
  // walk must skip to find 0x56.
  tracks[1].pstd = 0x61E8;

  PsBuilder b;
  const auto placed = mux(b, tracks, {.navEvery = 4});
  const Walk w = walk(b.bytes());
  // One system header is expected for each started group of four placed packets: 4 packets give 1,
  // 5 give 2.
  EXPECT_EQ(w.systemHeaders, 1 + (placed.size() - 1) / 4);
  EXPECT_EQ(w.packs, b.packCount());
  for (const auto& c : cases) EXPECT_EQ(w.streams.at(c.key), c.data) << std::hex << c.key;
  // A misread sub-stream id would add a key, so the count shows that no bytes landed under an
  // unexpected one.
  EXPECT_EQ(w.streams.size(), std::size(cases));

  // The placements tell where each packet's bytes went, with its stamp.
  std::vector<Bytes> fromPlacements(tracks.size());
  std::vector<std::vector<std::uint64_t>> stamps(tracks.size());
  for (const auto& p : placed) {
    const auto* at = b.bytes().data() + p.payload;
    fromPlacements[p.track].insert(fromPlacements[p.track].end(), at, at + p.size);
    ASSERT_TRUE(p.pts);
    stamps[p.track].push_back(*p.pts);
  }
  // Track 2 is the AC-3 one. Its 4029 bytes split into 2016 + 2013, and byte 8 of the last packet
  // is the PES header data length, which covers the PTS and the stuffing.
  const auto lastAc3 = std::find_if(placed.rbegin(), placed.rend(), [](const auto& p) { return p.track == 2; });
  EXPECT_EQ(b.bytes()[lastAc3->packet + 8], 5 + 3) << "3 stuffing bytes after the PTS";
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    EXPECT_EQ(fromPlacements[i], cases[i].data);
    EXPECT_EQ(stamps[i], w.pts.at(cases[i].key));
    for (std::size_t k = 0; k < stamps[i].size(); ++k) EXPECT_EQ(stamps[i][k], 90000 + 3600 * k);
  }
}

TEST(PsBuilder, WritesHeaderFieldsAtTheirOffsets) {
  PsBuilder b;
  b.beginPack();
  b.systemHeader(3, 2);
  // VC-1 packet with PTS (bit 32 set), DTS, P-STD and extension-2:
  //   00 00 01 FD | 00 14 length | 81 C1 0F | PTS 39 00 01 00 03 | DTS 17 FF FF E8 8D
  //   | 1F extension flags | 61 E8 P-STD | 81 55 extension-2 | AA BB payload
  const Bytes payload{0xAA, 0xBB};
  // The DTS is 0xFFFFF446, so the subtraction borrows from bit 32 and the two stamps differ in
  // their top bits. The length 0x14 is 3 flag and length bytes + 15 header data bytes + 2 payload
  // bytes.
  const auto vc1 =
      b.pes(0xFD, {.pts = 0x100000001, .dts = 0x100000001 - 3003, .pstd = 0x61E8, .streamIdExtension = 0x55}, payload);
  // AC-3 packet: 00 00 01 BD | 00 0D | 81 80 05 | PTS 21 00 05 BF 21 | 80 01 00 01 private header | CC
  const Bytes one{0xCC};
  const auto ac3 = b.privatePes(0x80, {.pts = 90000}, one);
  b.endPack();

  const Bytes& out = b.bytes();
  ASSERT_EQ(out.size(), kPackSize);
  EXPECT_EQ(out[13], 0xF8);
  EXPECT_EQ(Bytes(out.begin() + 14, out.begin() + 18), (Bytes{0x00, 0x00, 0x01, 0xBB}));
  EXPECT_EQ((out[23] >> 2) & 0x3F, 3);  // audio bound
  EXPECT_EQ(out[24] & 0x1F, 2);         // video bound
  EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(vc1.packet),
                  out.begin() + static_cast<std::ptrdiff_t>(vc1.payload + 2)),
            (Bytes{0x00, 0x00, 0x01, 0xFD, 0x00, 0x14, 0x81, 0xC1, 0x0F, 0x39, 0x00, 0x01, 0x00,
                   0x03, 0x17, 0xFF, 0xFF, 0xE8, 0x8D, 0x1F, 0x61, 0xE8, 0x81, 0x55, 0xAA, 0xBB}));
  EXPECT_EQ(readStamp(out.data() + vc1.packet + 9), 0x100000001u);
  EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(ac3.packet),
                  out.begin() + static_cast<std::ptrdiff_t>(ac3.payload + 1)),
            (Bytes{0x00, 0x00, 0x01, 0xBD, 0x00, 0x0D, 0x81, 0x80, 0x05, 0x21, 0x00, 0x05, 0xBF, 0x21, 0x80, 0x01, 0x00,
                   0x01, 0xCC}));
  // The rest of the pack is one padding packet.
  EXPECT_EQ(out[ac3.payload + 1 + 3], 0xBE);
}

TEST(PsBuilder, NavigationPackIsTheDvdLayout) {
  PsBuilder b;
  b.navPack(1, 1);
  const Bytes& out = b.bytes();
  ASSERT_EQ(out.size(), kPackSize);
  // pack header 14, system header 24, PCI packet 6 + 980 at 38, DSI packet 6 + 1018 at 1024
  EXPECT_EQ(Bytes(out.begin() + 38, out.begin() + 45), (Bytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00}));
  // The two packets fill the pack without padding: 38 + 6 + 980 = 1024 and 1024 + 6 + 1018 = 2048.
  // The byte after each length is the sub-stream id, 0x00 for PCI and 0x01 for DSI.
  EXPECT_EQ(Bytes(out.begin() + 1024, out.begin() + 1031), (Bytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01}));
}

TEST(PsBuilder, RefusesPacksThatCanNotBeClosed) {
  PsBuilder b;
  b.beginPack();
  EXPECT_THROW(b.pes(0xE0, {}, noiseWithStartCodes(2034 - 8, 1)), std::logic_error);  // 2035 bytes in 2034
  // This fits only if the refused packet above wrote nothing. Its 9 + 2022 = 2031 bytes leave a
  // gap too small for the 6-byte start of a padding packet, so endPack has to throw.
  b.pes(0xE0, {}, noiseWithStartCodes(2034 - 9 - 3, 1));                              // leaves 3 bytes
  EXPECT_THROW(b.endPack(), std::logic_error);
}

TEST(PsBuilder, LeadInPutsAChosenPackByteOnTheBlockEnd) {
  for (std::size_t packOffset : {0, 14, 17, 20, 30, 2047}) {
    PsBuilder b;
    b.raw(Bytes(leadInFor(packOffset), 0x00));
    // The video must be long enough for the packs to run past kBlockSize, where the check looks.
    const Bytes video = noiseWithStartCodes(140 * 2000, 3);
    mux(b, {{Kind::Mpeg2Video, 0xE0, video}});
    // Byte packOffset of a pack should be at index kBlockSize, so that pack starts packOffset
    // bytes earlier: 17 before the boundary for 17, on it for 0.
    const std::size_t packStart = kBlockSize - packOffset % kPackSize;
    EXPECT_EQ(Bytes(b.bytes().begin() + static_cast<std::ptrdiff_t>(packStart),
                    b.bytes().begin() + static_cast<std::ptrdiff_t>(packStart + 4)),
              (Bytes{0x00, 0x00, 0x01, 0xBA}))
        << packOffset;
  }
}

TEST(PsBuilder, ExpectedSubpictureOutputHasARecordHeaderPerStampedPacket) {
  const Bytes sub = noiseWithStartCodes(2100, 4);
  PsBuilder b;
  // With every = 2 only the first of the two packets has a stamp, so the output gets one 10-byte
  // header: "SP", the PTS in little-endian order and four zeros. The second packet's bytes follow
  // the first's directly.
  const auto placed = mux(b, {{Kind::Subpicture, 0x20, sub, {.first = 0x01020304, .every = 2}}});
  ASSERT_EQ(placed.size(), 2u);  // 2033 - 5 - 1 = 2027 bytes in the first, 73 in the second
  const Bytes out = expectedSubpictureOutput(b, placed, 0);
  ASSERT_EQ(out.size(), 10 + sub.size());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), (Bytes{'S', 'P', 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(out.begin() + 10, out.end()), sub);
}

}  // namespace
}  // namespace kx::fixtures
