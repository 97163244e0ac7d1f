#include "codecs/mpeg2_headers.h"

#include <array>

#include "base/bit_reader.h"

namespace kx::mpeg2 {

namespace {

// frame_rate_code 1-8; 0 is forbidden, 9-15 reserved.
constexpr std::array<FrameRate, 8> kFrameRates{
    {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}}};

bool flag(BitReader& bits) { return bits.get(1) != 0; }

template <class T>
T field(BitReader& bits, int count) {
  return static_cast<T>(bits.get(count));
}

}  // namespace

std::optional<FrameRate> SequenceHeader::frameRate() const {
  if (frameRateCode < 1 || frameRateCode > kFrameRates.size()) return std::nullopt;
  return kFrameRates[frameRateCode - 1u];
}

std::optional<ExtensionId> extensionId(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  return static_cast<ExtensionId>(bytes[0] >> 4);
}

std::optional<SequenceHeader> parseSequenceHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < SequenceHeader::kBytes) return std::nullopt;
  BitReader bits(bytes);
  SequenceHeader h;
  h.width = field<std::uint16_t>(bits, 12);
  h.height = field<std::uint16_t>(bits, 12);
  h.aspectRatioCode = field<std::uint8_t>(bits, 4);
  h.frameRateCode = field<std::uint8_t>(bits, 4);
  h.bitRateValue = bits.get(18);
  bits.skip(1);  // marker
  h.vbvBufferSize = field<std::uint16_t>(bits, 10);
  h.constrainedParameters = flag(bits);
  return h;
}

std::optional<SequenceExtension> parseSequenceExtension(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < SequenceExtension::kBytes || extensionId(bytes) != ExtensionId::Sequence) return std::nullopt;
  BitReader bits(bytes);
  bits.skip(4);  // the id
  SequenceExtension e;
  e.profileAndLevel = field<std::uint8_t>(bits, 8);
  e.progressiveSequence = flag(bits);
  e.chromaFormat = field<std::uint8_t>(bits, 2);
  e.horizontalSizeExtension = field<std::uint8_t>(bits, 2);
  e.verticalSizeExtension = field<std::uint8_t>(bits, 2);
  e.bitRateExtension = field<std::uint16_t>(bits, 12);
  bits.skip(1 + 8);  // marker, vbv_buffer_size_extension
  e.lowDelay = flag(bits);
  e.frameRateExtensionN = field<std::uint8_t>(bits, 2);
  e.frameRateExtensionD = field<std::uint8_t>(bits, 5);
  return e;
}

std::optional<GroupHeader> parseGroupHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < GroupHeader::kBytes) return std::nullopt;
  BitReader bits(bytes);
  GroupHeader g;
  g.timeCode = bits.get(25);
  g.closedGroup = flag(bits);
  g.brokenLink = flag(bits);
  return g;
}

std::optional<PictureHeader> parsePictureHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < PictureHeader::kBytes) return std::nullopt;
  BitReader bits(bytes);
  PictureHeader p;
  p.temporalReference = field<std::uint16_t>(bits, 10);
  p.codingType = field<std::uint8_t>(bits, 3);
  p.vbvDelay = field<std::uint16_t>(bits, 16);
  return p;
}

std::optional<PictureCodingExtension> parsePictureCodingExtension(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < PictureCodingExtension::kBytes || extensionId(bytes) != ExtensionId::PictureCoding)
    return std::nullopt;
  BitReader bits(bytes);
  bits.skip(4);  // the id
  PictureCodingExtension e;
  for (auto& pair : e.fCodes)
    for (auto& code : pair) code = field<std::uint8_t>(bits, 4);
  e.intraDcPrecision = field<std::uint8_t>(bits, 2);
  e.pictureStructure = field<std::uint8_t>(bits, 2);
  e.topFieldFirst = flag(bits);
  e.framePredFrameDct = flag(bits);
  e.concealmentMotionVectors = flag(bits);
  e.qScaleType = flag(bits);
  e.intraVlcFormat = flag(bits);
  e.alternateScan = flag(bits);
  e.repeatFirstField = flag(bits);
  e.chroma420Type = flag(bits);
  e.progressiveFrame = flag(bits);
  return e;
}

}  // namespace kx::mpeg2
