#include "codecs/vc1_headers.h"

#include <array>

#include "base/bit_reader.h"

namespace kx::vc1 {

namespace {

// FRAMERATENR 1-7 and FRAMERATEDR 1-2.
constexpr std::array<std::int64_t, kFrameRateNumeratorCodes> kNumerators{24000, 25000, 30000, 50000,
                                                                         60000, 48000, 72000};
constexpr std::array<std::int64_t, kFrameRateDenominatorCodes> kDenominators{1000, 1001};

bool flag(BitReader& bits) { return bits.get(1) != 0; }

template <class T>
T field(BitReader& bits, int count) {
  return static_cast<T>(bits.get(count));
}

void readFixed(BitReader& bits, SequenceHeader& h) {
  h.profile = field<std::uint8_t>(bits, 2);
  h.level = field<std::uint8_t>(bits, 3);
  h.colorDiffFormat = field<std::uint8_t>(bits, 2);
  h.frameRateQPostProc = field<std::uint8_t>(bits, 3);
  h.bitRateQPostProc = field<std::uint8_t>(bits, 5);
  h.postProcFlag = flag(bits);
  h.maxCodedWidth = field<std::uint16_t>(bits, 12);
  h.maxCodedHeight = field<std::uint16_t>(bits, 12);
  h.pulldown = flag(bits);
  h.interlace = flag(bits);
  h.frameCounter = flag(bits);
  h.frameInterpolation = flag(bits);
  bits.skip(1);  // reserved
  h.progressiveSegmentedFrame = flag(bits);
  h.displayExtension = flag(bits);
}

void readDisplay(BitReader& bits, SequenceHeader& h) {
  h.displayWidth = field<std::uint16_t>(bits, 14);
  h.displayHeight = field<std::uint16_t>(bits, 14);
  h.aspectRatioFlag = flag(bits);
  if (!h.aspectRatioFlag) return;
  h.aspectRatio = field<std::uint8_t>(bits, 4);
  if (h.aspectRatio != kExplicitAspect) return;
  h.aspectWidth = field<std::uint8_t>(bits, 8);
  h.aspectHeight = field<std::uint8_t>(bits, 8);
}

void readFrameRate(BitReader& bits, SequenceHeader& h) {
  h.frameRateFlag = flag(bits);
  if (!h.frameRateFlag) return;
  h.frameRateIndicator = flag(bits);
  if (h.frameRateIndicator) {
    h.frameRateExp = field<std::uint16_t>(bits, 16);
    return;
  }
  h.frameRateNr = field<std::uint8_t>(bits, 8);
  h.frameRateDr = field<std::uint8_t>(bits, 4);
}

void readColorFormat(BitReader& bits, SequenceHeader& h) {
  h.colorFormatFlag = flag(bits);
  if (!h.colorFormatFlag) return;
  h.colorPrimaries = field<std::uint8_t>(bits, 8);
  h.transferCharacteristics = field<std::uint8_t>(bits, 8);
  h.matrixCoefficients = field<std::uint8_t>(bits, 8);
}

void readHrd(BitReader& bits, SequenceHeader& h) {
  h.hrdParamFlag = flag(bits);
  if (!h.hrdParamFlag) return;
  h.hrdLeakyBuckets = field<std::uint8_t>(bits, 5);
  bits.skip(4 + 4);                     // BIT_RATE_EXPONENT, BUFFER_SIZE_EXPONENT
  bits.skip(32 * h.hrdLeakyBuckets);  // HRD_RATE, HRD_BUFFER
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
  if (code < 1 || code > kNumerators.size()) return std::nullopt;
  return kNumerators[code - 1u];
}

std::optional<std::int64_t> frameRateDenominator(std::uint8_t code) {
  if (code < 1 || code > kDenominators.size()) return std::nullopt;
  return kDenominators[code - 1u];
}

std::optional<FrameRate> SequenceHeader::frameRate() const {
  if (!frameRateRead || !frameRateFlag) return std::nullopt;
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
    if (bits.overran()) return h;
    h.displayRead = true;
    readFrameRate(bits, h);
    if (bits.overran()) return h;
    h.frameRateRead = true;
    readColorFormat(bits, h);
  }
  readHrd(bits, h);
  h.complete = !bits.overran();
  return h;
}

std::optional<EntryPoint> parseEntryPoint(std::span<const std::uint8_t> bytes, const SequenceHeader& sequence) {
  BitReader bits(bytes);
  EntryPoint e;
  e.brokenLink = flag(bits);
  e.closedEntry = flag(bits);
  e.panScan = flag(bits);
  e.referenceDistance = flag(bits);
  e.loopFilter = flag(bits);
  e.fastUvMc = flag(bits);
  e.extendedMv = flag(bits);
  e.dquant = field<std::uint8_t>(bits, 2);
  e.variableSizedTransform = flag(bits);
  e.overlap = flag(bits);
  e.quantizer = field<std::uint8_t>(bits, 2);
  if (sequence.hrdParamFlag) bits.skip(8 * sequence.hrdLeakyBuckets);  // HRD_FULL
  e.codedSizeFlag = flag(bits);
  if (e.codedSizeFlag) {
    e.codedWidth = field<std::uint16_t>(bits, 12);
    e.codedHeight = field<std::uint16_t>(bits, 12);
  }
  if (e.extendedMv) e.extendedDmv = flag(bits);
  if (flag(bits)) e.rangeMapY = field<std::uint8_t>(bits, 3);
  if (flag(bits)) e.rangeMapUv = field<std::uint8_t>(bits, 3);
  if (bits.overran()) return std::nullopt;
  return e;
}

std::optional<FrameHeader> parseFrameHeader(std::span<const std::uint8_t> bytes, bool interlace) {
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
