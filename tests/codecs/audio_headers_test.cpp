/*
 * Gives the header readers of AC-3 and E-AC-3, DTS and MLP bytes whose fields are known and
 * compares what they report. AC-3 headers are written out as bytes, DTS headers are mostly put
 * together bit by bit, and MLP and TrueHD units come from ffmpeg's encoders. For AC-3 and the DTS
 * core, a bad field still gives a header, whose valid() is then false; a DTS sync word of the
 * other kind, or an MLP major sync that is missing or damaged, gives no header at all.
 */
#include <gtest/gtest.h>

#include "codecs/ac3_headers.h"
#include "codecs/dts_headers.h"
#include "codecs/mlp_headers.h"
#include "fixtures/audio_frames.h"
#include "fixtures/bit_writer.h"
#include "fixtures/ffmpeg_media.h"

namespace kx {
namespace {

using fixtures::Bytes;

// Sync word 0B 77, then
// AC-3:   crc1(16) | fscod(2) frmsizecod(6) | bsid(5) bsmod(3) | acmod(3) [cmixlev(2)] [surmixlev(2)] [dsurmod(2)]
// lfeon(1) E-AC-3: strmtyp(2) substreamid(3) frmsiz(11) | fscod(2) numblkscod(2) acmod(3) lfeon(1) | bsid(5) ...
TEST(Ac3Header, ReadsBothSyntaxes) {
  // In the first row 1E is fscod 0 and frmsizecod 30, 448 kbit/s at 48 kHz: 448000 / 8 * 1536 /
  // 48000 = 1792 bytes. E1 is acmod 7, two mix levels and lfeon, so 5 + 1 channels. The first
  // E-AC-3 row has frmsiz 4FF, or 1279, counted in 16-bit words less one: 1280 * 2 = 2560 bytes.
  // The bsid lies in the sixth byte in both syntaxes, so it can be read before the syntax is
  // known.
  const struct {
    const char* name;
    Bytes bytes;
    bool eac3;
    // AC-3 has no stream type field; its rows expect Ac3Convert and substream 0.
    Ac3StreamType type;
    int substream;
    std::uint32_t frameBytes, samples, sampleRate, channels;
    bool valid;
  } cases[] = {
      {"AC-3 448k 3/2 with lfe",
       {0x0B, 0x77, 0x12, 0x34, 0x1E, 0x40, 0xE1},
       false,
       Ac3StreamType::Ac3Convert,
       0,
       1792,
       1536,
       48000,
       6,
       true},
      {"AC-3 2/0 (dsurmod before lfeon)",
       {0x0B, 0x77, 0, 0, 0x1E, 0x40, 0x44},
       false,
       Ac3StreamType::Ac3Convert,
       0,
       1792,
       1536,
       48000,
       3,
       true},
      {"AC-3 640k at 44.1 kHz, the odd code's extra word",
       {0x0B, 0x77, 0, 0, 0x65, 0x40, 0x40},
       false,
       Ac3StreamType::Ac3Convert,
       0,
       2788,
       1536,
       44100,
       2,
       true},
      {"AC-3 frmsizecod 38",
       {0x0B, 0x77, 0, 0, 0x26, 0x40, 0x40},
       false,
       Ac3StreamType::Ac3Convert,
       0,
       0,
       1536,
       48000,
       2,
       false},
      {"AC-3 syntax with bsid 17",
       {0x0B, 0x77, 0, 0, 0x1E, 0x88, 0x40},
       false,
       Ac3StreamType::Ac3Convert,
       0,
       1792,
       1536,
       48000,
       2,
       false},
      {"E-AC-3 dependent substream 2, 5.1",
       {0x0B, 0x77, 0x54, 0xFF, 0x3F, 0x80, 0x00},
       true,
       Ac3StreamType::Dependent,
       2,
       2560,
       1536,
       48000,
       6,
       true},
      {"E-AC-3 independent, one block",
       {0x0B, 0x77, 0x00, 0xFF, 0x02, 0x80, 0x00},
       true,
       Ac3StreamType::Independent,
       0,
       512,
       256,
       48000,
       1,
       true},
      {"E-AC-3 reserved stream type",
       {0x0B, 0x77, 0xC4, 0xFF, 0x3F, 0x80, 0x00},
       true,
       Ac3StreamType::Reserved,
       0,
       2560,
       1536,
       48000,
       6,
       false},
  };
  // The fields are compared for invalid headers too. Frame size code 38 is past the last one, 37,
  // and gives 0 bytes, while the rate and channels are still read.
  for (const auto& c : cases) {
    ASSERT_TRUE(atAc3Sync(c.bytes)) << c.name;
    const Ac3Header h = readAc3Header(c.bytes);
    EXPECT_EQ(h.eac3, c.eac3) << c.name;
    EXPECT_EQ(h.streamType, c.type) << c.name;
    EXPECT_EQ(h.substreamId, c.substream) << c.name;
    EXPECT_EQ(h.frameBytes, c.frameBytes) << c.name;
    EXPECT_EQ(h.samples(), c.samples) << c.name;
    EXPECT_EQ(h.sampleRate, c.sampleRate) << c.name;
    EXPECT_EQ(h.channels(), c.channels) << c.name;
    EXPECT_EQ(h.valid(), c.valid) << c.name;
  }
}

struct CoreFields {
  // The defaults make a valid core, and a row names just the fields it changes. Blocks are stored
  // less one and hold 32 samples: 15 gives 16 * 32 = 512, 127 gives 4096, and 12 gives 13 * 32 =
  // 416, which fails because 13 is not a multiple of 8.
  std::uint32_t shortCount = 31, blocks = 15, frameBytes = 1884, rateCode = 13, lfe = 0;
};

// sync(32) FTYPE(1) SHORT(5) CPF(1) NBLKS(7) FSIZE(14) AMODE(6) SFREQ(4) RATE(5)
// reserved(1) DYNF TIMEF AUXF HDCD(4) EXT_AUDIO_ID(3) EXT_AUDIO(1) ASPF(1) LFF(2)
Bytes dtsCore(const CoreFields& f) {
  // Writes 87 bits, padded to 11 bytes, and no audio after them, so the reader has to manage
  // without the frame's other bytes.
  fixtures::BitWriter w;
  w.put(kDtsCoreSync, 32);
  w.put(1, 1);
  w.put(f.shortCount, 5);
  w.put(0, 1);
  w.put(f.blocks, 7);
  // The size is stored less one. CoreFields holds the real size, which the test compares with the
  // header's.
  w.put(f.frameBytes - 1, 14);
  w.put(2, 6);
  w.put(f.rateCode, 4);
  w.put(15, 5);
  // Ten zero bits for the fields from the reserved bit to ASPF, which brings LFF to its place.
  w.put(0, 10);
  w.put(f.lfe, 2);
  w.alignToByte();
  return w.take();
}

TEST(DtsHeaders, ReadTheCoreAndItsChecks) {
  const struct {
    const char* name;
    CoreFields fields;
    std::uint32_t samples, sampleRate;
    bool valid;
  } cases[] = {
      {"512 samples at 48 kHz", {}, 512, 48000, true},
      {"4096 samples at 44.1 kHz", {.blocks = 127, .rateCode = 8}, 4096, 44100, true},
      {"a short last block", {.shortCount = 7}, 512, 48000, false},
      {"blocks not a multiple of 8", {.blocks = 12}, 416, 48000, false},
      {"95 bytes", {.frameBytes = 95}, 512, 48000, false},
      {"a reserved rate", {.rateCode = 4}, 512, 0, false},
      {"LFE flag 3", {.lfe = 3}, 512, 48000, false},
  };
  for (const auto& c : cases) {
    const auto h = readDtsCoreHeader(dtsCore(c.fields));
    ASSERT_TRUE(h) << c.name;
    EXPECT_EQ(h->frameBytes, c.fields.frameBytes) << c.name;
    EXPECT_EQ(h->samples(), c.samples) << c.name;
    EXPECT_EQ(h->sampleRate, c.sampleRate) << c.name;
    EXPECT_EQ(h->valid(), c.valid) << c.name;
  }
  EXPECT_FALSE(readDtsCoreHeader(fixtures::dtsExtension(100))) << "an extension is no core";
}

TEST(DtsHeaders, ReadTheExtensionSubstreamInBothWidths) {
  // sync(32) user(8) index(2) wide(1) header size - 1 (8 or 12) size - 1 (16 or 20) static fields(1) ...
  fixtures::BitWriter wide;
  wide.put(kDtsExtensionSync, 32);
  wide.put(0, 8);
  wide.put(1, 2);
  wide.put(1, 1);
  // Both sizes are stored less one, so 19 means a 20-byte header. A frame of 70000 bytes needs 17
  // bits and would not fit the narrow form's 16.
  wide.put(19, 12);
  wide.put(70000 - 1, 20);
  // Without the static fields there is no clock or sample count to read; both are expected as 0,
  // and the header still counts as valid.
  wide.put(0, 1);
  wide.alignToByte();
  const struct {
    const char* name;
    Bytes bytes;
    int index;
    std::uint32_t headerBytes, frameBytes, referenceClock, samples;
  } cases[] = {
      {"narrow, with the static fields", fixtures::dtsExtension(1000), 0, 16, 1000, 48000, 512},
      {"wide, without", wide.take(), 1, 20, 70000, 0, 0},
  };
  for (const auto& c : cases) {
    const auto h = readDtsExtensionHeader(c.bytes);
    ASSERT_TRUE(h) << c.name;
    EXPECT_EQ(h->index, c.index) << c.name;
    EXPECT_EQ(h->headerBytes, c.headerBytes) << c.name;
    EXPECT_EQ(h->frameBytes, c.frameBytes) << c.name;
    EXPECT_EQ(h->referenceClock, c.referenceClock) << c.name;
    EXPECT_EQ(h->samples, c.samples) << c.name;
    EXPECT_TRUE(h->valid()) << c.name;
  }
  EXPECT_FALSE(readDtsExtensionHeader(dtsCore({}))) << "a core is no extension";
}

// The first two access units of ffmpeg's encoders: a major sync, then a unit
// that checks itself.
TEST(MlpHeaders, ReadTheMajorSyncAndCheckTheUnitsBetween) {
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  for (const auto media : {fixtures::Media::TrueHd, fixtures::Media::Mlp}) {
    const bool trueHd = media == fixtures::Media::TrueHd;
    const Bytes stream = fixtures::readBytes(fixtures::mediaFile(media));
    // The unit's own header gives its length, and the second unit starts where the first ends.
    // Both spans borrow from stream.
    const std::span first(stream.data(), mlpUnitBytes(std::span(stream).first<kMlpUnitHeaderBytes>()));
    // Runs to the end of the stream, not of the unit, so the check has to take the length from the
    // unit's header.
    const auto second = std::span(stream).subspan(first.size());
    const auto major = readMlpMajorSync(first);
    ASSERT_TRUE(major) << trueHd;
    EXPECT_EQ(major->trueHd, trueHd);
    EXPECT_EQ(major->sampleRate, 48000u);
    EXPECT_EQ(major->unitSamples, 40u);
    EXPECT_EQ(major->substreams, 1);
    EXPECT_FALSE(readMlpMajorSync(second)) << trueHd;
    // The number of substreams is passed in from the major sync before this unit.
    EXPECT_TRUE(mlpUnitChecksOut(second, major->substreams)) << trueHd;

    Bytes damaged(first.begin(), first.end());
    damaged[10] ^= 0x01;  // in the format info: the checksum fails
    EXPECT_FALSE(readMlpMajorSync(damaged)) << trueHd;
    damaged.assign(second.begin(), second.begin() + 8);
    // Flips one bit in the upper half of the byte; the unit's length begins in the lower half and
    // stays as it was.
    damaged[0] ^= 0x10;  // the check nibble
    EXPECT_FALSE(mlpUnitChecksOut(damaged, major->substreams)) << trueHd;
  }
}

}  // namespace
}  // namespace kx
