/*
 * Parses MPEG-2 video headers from the bytes after their start codes into plain structs. Each
 * parser lists its fields in bitstream order and hands that list to one shared routine, which
 * checks the length and runs it over a fresh bit reader. The extension parsers first check the id
 * in the top four bits, since both kinds follow the same start code.
 */
#include "codecs/mpeg2_headers.h"

#include <array>

#include "codecs/field_reader.h"

namespace kx::mpeg2 {

namespace {

// frame_rate_code 1-8; 0 is forbidden, 9-15 reserved.
constexpr std::array<FrameRate, 8> kFrameRates{
    {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}}};

// Every header here has a fixed size: it is read only when all its bytes
// are there.
template <class Header, class Fields>
std::optional<Header> parseWhole(std::span<const std::uint8_t> bytes, Fields fields) {
  // The size is the header's bits rounded up to whole bytes, so the reads below stay within the
  // span; the picture coding fields take 33 bits and so need a fifth byte.
  if (bytes.size() < Header::kBytes) return std::nullopt;
  BitReader bits(bytes);
  FieldReader read(bits);
  Header header;
  fields(read, header);
  return header;
}

}  // namespace

std::optional<FrameRate> SequenceHeader::frameRate() const {
  // Code 0 has to be turned away before the subtraction, which would wrap to a huge index; code 4
  // reads entry 3, 30000/1001.
  if (frameRateCode < 1 || frameRateCode > kFrameRates.size()) return std::nullopt;
  return kFrameRates[frameRateCode - 1u];
}

std::optional<ExtensionId> extensionId(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  // Any four-bit value comes through, named in the enum or not, so callers compare it with the ids
  // they know; 0x8F gives 8, PictureCoding.
  return static_cast<ExtensionId>(bytes[0] >> 4);
}

std::optional<SequenceHeader> parseSequenceHeader(std::span<const std::uint8_t> bytes) {
  return parseWhole<SequenceHeader>(bytes, [](FieldReader& read, SequenceHeader& h) {
    read(h.width, 12)(h.height, 12)(h.aspectRatioCode, 4)(h.frameRateCode, 4)(h.bitRateValue, 18);
    read.skip(1);  // marker
    read(h.vbvBufferSize, 10)(h.constrainedParameters);
  });
}

std::optional<SequenceExtension> parseSequenceExtension(std::span<const std::uint8_t> bytes) {
  // Empty input has no id, which also compares unequal and ends here.
  if (extensionId(bytes) != ExtensionId::Sequence) return std::nullopt;
  return parseWhole<SequenceExtension>(bytes, [](FieldReader& read, SequenceExtension& e) {
    read.skip(4);  // the id
    read(e.profileAndLevel, 8)(e.progressiveSequence)(e.chromaFormat, 2);
    read(e.horizontalSizeExtension, 2)(e.verticalSizeExtension, 2)(e.bitRateExtension, 12);
    read.skip(1 + 8);  // marker, vbv_buffer_size_extension
    read(e.lowDelay)(e.frameRateExtensionN, 2)(e.frameRateExtensionD, 5);
  });
}

std::optional<GroupHeader> parseGroupHeader(std::span<const std::uint8_t> bytes) {
  return parseWhole<GroupHeader>(
      bytes, [](FieldReader& read, GroupHeader& g) { read(g.timeCode, 25)(g.closedGroup)(g.brokenLink); });
}

std::optional<PictureHeader> parsePictureHeader(std::span<const std::uint8_t> bytes) {
  return parseWhole<PictureHeader>(bytes, [](FieldReader& read, PictureHeader& p) {
    read(p.temporalReference, 10)(p.codingType, 3)(p.vbvDelay, 16);
  });
}

std::optional<PictureCodingExtension> parsePictureCodingExtension(std::span<const std::uint8_t> bytes) {
  if (extensionId(bytes) != ExtensionId::PictureCoding) return std::nullopt;
  return parseWhole<PictureCodingExtension>(bytes, [](FieldReader& read, PictureCodingExtension& e) {
    read.skip(4);  // the id
    for (auto& pair : e.fCodes) read(pair[0], 4)(pair[1], 4);
    read(e.intraDcPrecision, 2)(e.pictureStructure, 2)(e.topFieldFirst)(e.framePredFrameDct);
    read(e.concealmentMotionVectors)(e.qScaleType)(e.intraVlcFormat)(e.alternateScan);
    read(e.repeatFirstField)(e.chroma420Type)(e.progressiveFrame);
  });
}

}  // namespace kx::mpeg2
