/*
 * Turns the bytes after a VC-1 start code into plain structs, reading fields bit by bit in stream
 * order. One bit reader passes through the helpers by reference, so each part begins where the
 * last one stopped and their order cannot change. The sequence header is read part by part, with
 * marks for how far the bytes went. It comes first: the entry point's layout depends on its HRD
 * bucket count, and the frame header's on whether the stream is interlaced.
 */
#include "codecs/vc1_headers.h"

#include <array>

#include "codecs/field_reader.h"

namespace kx::vc1 {

namespace {

// FRAMERATENR 1-7 and FRAMERATEDR 1-2.
constexpr std::array<std::int64_t, kFrameRateNumeratorCodes> kNumerators{24000, 25000, 30000, 50000,
                                                                         60000, 48000, 72000};
constexpr std::array<std::int64_t, kFrameRateDenominatorCodes> kDenominators{1000, 1001};

bool flag(BitReader& bits) { return bits.get(1) != 0; }

// The widths add up to 47 bits, so the six bytes the caller insists on always cover this part, and
// the next one starts at the last bit of the sixth byte.
void readFixed(BitReader& bits, SequenceHeader& h) {
  FieldReader read(bits);
  read(h.profile, 2)(h.level, 3)(h.colorDiffFormat, 2)(h.frameRateQPostProc, 3)(h.bitRateQPostProc, 5);
  read(h.postProcFlag)(h.maxCodedWidth, 12)(h.maxCodedHeight, 12);
  read(h.pulldown)(h.interlace)(h.frameCounter)(h.frameInterpolation);
  read.skip(1);  // reserved
  read(h.progressiveSegmentedFrame)(h.displayExtension);
}

// Takes 29 bits without an aspect ratio, 33 with a coded one and 49 with an explicit one.
void readDisplay(BitReader& bits, SequenceHeader& h) {
  FieldReader read(bits);
  read(h.displayWidth, 14)(h.displayHeight, 14)(h.aspectRatioFlag);
  if (h.aspectRatioFlag) read(h.aspectRatio, 4);
  if (h.aspectRatioFlag && h.aspectRatio == kExplicitAspect) read(h.aspectWidth, 8)(h.aspectHeight, 8);
}

void readFrameRate(BitReader& bits, SequenceHeader& h) {
  FieldReader read(bits);
  read(h.frameRateFlag);
  if (!h.frameRateFlag) return;
  read(h.frameRateIndicator);
  // The two forms differ in length, 16 bits against 12, so a wrong choice here would shift all
  // that follows.
  if (h.frameRateIndicator)
    read(h.frameRateExp, 16);
  else
    read(h.frameRateNr, 8)(h.frameRateDr, 4);
}

void readColorFormat(BitReader& bits, SequenceHeader& h) {
  FieldReader read(bits);
  read(h.colorFormatFlag);
  if (h.colorFormatFlag) read(h.colorPrimaries, 8)(h.transferCharacteristics, 8)(h.matrixCoefficients, 8);
}

void readHrd(BitReader& bits, SequenceHeader& h) {
  FieldReader read(bits);
  read(h.hrdParamFlag);
  if (!h.hrdParamFlag) return;
  // The count is kept, though the buckets are skipped, because parseEntryPoint needs it. Five bits
  // allow 31 buckets, or 992 bits to skip.
  read(h.hrdLeakyBuckets, 5);
  read.skip(4 + 4);                   // BIT_RATE_EXPONENT, BUFFER_SIZE_EXPONENT
  read.skip(32 * h.hrdLeakyBuckets);  // HRD_RATE, HRD_BUFFER
}

// A PTYPE code: 0 P, 10 B, 110 I, 1110 BI, 1111 skipped.
PictureType pictureType(BitReader& bits) {
  if (!flag(bits)) return PictureType::P;
  if (!flag(bits)) return PictureType::B;
  if (!flag(bits)) return PictureType::I;
  return flag(bits) ? PictureType::Skipped : PictureType::BI;
}

// FPTYPE: the two fields' types, by the three-bit code.
constexpr std::array<std::array<PictureType, 2>, 8> kFieldPairs{{{PictureType::I, PictureType::I},
                                                                 {PictureType::I, PictureType::P},
                                                                 {PictureType::P, PictureType::I},
                                                                 {PictureType::P, PictureType::P},
                                                                 {PictureType::B, PictureType::B},
                                                                 {PictureType::B, PictureType::BI},
                                                                 {PictureType::BI, PictureType::B},
                                                                 {PictureType::BI, PictureType::BI}}};

}  // namespace

std::optional<std::int64_t> frameRateNumerator(std::uint8_t code) {
  // Code 0 must be turned away before the subtraction, which would wrap. Code 7 reads the last
  // entry, 72000.
  if (code < 1 || code > kNumerators.size()) return std::nullopt;
  return kNumerators[code - 1u];
}

std::optional<std::int64_t> frameRateDenominator(std::uint8_t code) {
  if (code < 1 || code > kDenominators.size()) return std::nullopt;
  return kDenominators[code - 1u];
}

std::optional<FrameRate> SequenceHeader::frameRate() const {
  // A header cut inside the frame rate may have its flag set but not its value, so the mark is
  // tested too.
  if (!frameRateRead || !frameRateFlag) return std::nullopt;
  // The sum is made as an int, so 65535 does not wrap to 0. A value of 799 gives 800/32, or 25 Hz.
  if (frameRateIndicator) return FrameRate{frameRateExp + 1, 32};
  const auto numerator = frameRateNumerator(frameRateNr);
  const auto denominator = frameRateDenominator(frameRateDr);
  if (!numerator || !denominator) return std::nullopt;
  return FrameRate{*numerator, *denominator};
}

std::optional<SequenceHeader> parseSequenceHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < SequenceHeader::kFixedBytes) return std::nullopt;
  BitReader bits(bytes);
  SequenceHeader h;
  readFixed(bits, h);
  if (h.displayExtension) {
    readDisplay(bits, h);
    // The fields of the cut part may be partly filled; displayRead stays false to say so.
    if (bits.overran()) return h;
    h.displayRead = true;
    readFrameRate(bits, h);
    if (bits.overran()) return h;
    h.frameRateRead = true;
    readColorFormat(bits, h);
  }
  readHrd(bits, h);
  // Covers the colour format and HRD parts together. Without a display extension this can be true
  // while displayRead and frameRateRead are false.
  h.complete = !bits.overran();
  return h;
}

std::optional<EntryPoint> parseEntryPoint(std::span<const std::uint8_t> bytes, const SequenceHeader& sequence) {
  BitReader bits(bytes);
  EntryPoint e;
  FieldReader read(bits);
  read(e.brokenLink)(e.closedEntry)(e.panScan)(e.referenceDistance)(e.loopFilter)(e.fastUvMc)(e.extendedMv);
  read(e.dquant, 2)(e.variableSizedTransform)(e.overlap)(e.quantizer, 2);
  // One byte for each bucket: with 2 buckets, 16 bits are passed over. The wrong sequence header
  // would misplace each field from here on.
  if (sequence.hrdParamFlag) read.skip(8 * sequence.hrdLeakyBuckets);  // HRD_FULL
  read(e.codedSizeFlag);
  if (e.codedSizeFlag) read(e.codedWidth, 12)(e.codedHeight, 12);
  if (e.extendedMv) read(e.extendedDmv);
  if (flag(bits)) e.rangeMapY = static_cast<std::uint8_t>(bits.get(3));
  if (flag(bits)) e.rangeMapUv = static_cast<std::uint8_t>(bits.get(3));
  // Unlike a sequence header, an entry point cut short is dropped whole.
  if (bits.overran()) return std::nullopt;
  return e;
}

std::optional<FrameHeader> parseFrameHeader(std::span<const std::uint8_t> bytes, bool interlace) {
  // One byte is enough, as the longest path takes 6 bits: two for FCM and four for PTYPE.
  if (bytes.empty()) return std::nullopt;
  BitReader bits(bytes);
  FrameHeader f;
  // FCM: 0 progressive, 10 frame interlace, 11 field interlace.
  if (interlace && flag(bits))
    f.codingMode = flag(bits) ? FrameCodingMode::FieldInterlace : FrameCodingMode::FrameInterlace;
  if (f.codingMode == FrameCodingMode::FieldInterlace) {
    const auto& pair = kFieldPairs[bits.get(3)];
    f.type = pair[0];
    f.secondField = pair[1];
  } else {
    f.type = f.secondField = pictureType(bits);
  }
  return f;
}

}  // namespace kx::vc1
