#pragma once
// MPEG-2 video (ISO/IEC 13818-2): the start codes and the headers a report,
// a clock or a frame splitter reads, each parsed from the bytes after its
// start code (the code byte excluded) into a plain struct. A parser given
// fewer bytes than its header needs returns nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/frame_rate.h"

namespace kx::mpeg2 {

// The byte after 00 00 01.
inline constexpr std::uint8_t kPictureCode = 0x00;
inline constexpr std::uint8_t kFirstSliceCode = 0x01, kLastSliceCode = 0xAF;
inline constexpr std::uint8_t kUserDataCode = 0xB2;
inline constexpr std::uint8_t kSequenceCode = 0xB3;
inline constexpr std::uint8_t kExtensionCode = 0xB5;
inline constexpr std::uint8_t kSequenceEndCode = 0xB7;
inline constexpr std::uint8_t kGroupCode = 0xB8;

// extension_start_code_identifier, the high four bits after 00 00 01 B5.
enum class ExtensionId : std::uint8_t { Sequence = 1, SequenceDisplay = 2, PictureCoding = 8 };

// picture_coding_type.
enum class PictureType : std::uint8_t { I = 1, P = 2, B = 3 };
// picture_structure.
enum class PictureStructure : std::uint8_t { TopField = 1, BottomField = 2, Frame = 3 };

struct SequenceHeader {
  static constexpr std::size_t kBytes = 8;
  std::uint16_t width = 0, height = 0;  // horizontal_size_value, vertical_size_value
  std::uint8_t aspectRatioCode = 0;     // aspect_ratio_information
  std::uint8_t frameRateCode = 0;
  std::uint32_t bitRateValue = 0;  // in 400 bit/s
  std::uint16_t vbvBufferSize = 0;
  bool constrainedParameters = false;

  // The frame rate its code names; nothing for the forbidden and reserved codes.
  std::optional<FrameRate> frameRate() const;
};

// The extension id of the extension whose bytes (after 00 00 01 B5) are given.
std::optional<ExtensionId> extensionId(std::span<const std::uint8_t> bytes);

struct SequenceExtension {
  static constexpr std::size_t kBytes = 6;
  std::uint8_t profileAndLevel = 0;
  bool progressiveSequence = false;
  std::uint8_t chromaFormat = 0;
  std::uint8_t horizontalSizeExtension = 0, verticalSizeExtension = 0;
  std::uint16_t bitRateExtension = 0;
  bool lowDelay = false;
  std::uint8_t frameRateExtensionN = 0, frameRateExtensionD = 0;
};

struct GroupHeader {
  static constexpr std::size_t kBytes = 4;
  std::uint32_t timeCode = 0;  // 25 bits: drop flag, hours, minutes, marker, seconds, pictures
  bool closedGroup = false;
  bool brokenLink = false;
};

struct PictureHeader {
  static constexpr std::size_t kBytes = 4;
  std::uint16_t temporalReference = 0;
  std::uint8_t codingType = 0;  // picture_coding_type: 1 I, 2 P, 3 B; others are not legal
  std::uint16_t vbvDelay = 0;
};

struct PictureCodingExtension {
  static constexpr std::size_t kBytes = 5;
  std::uint8_t fCodes[2][2] = {};  // f_code[s][t]
  std::uint8_t intraDcPrecision = 0;
  std::uint8_t pictureStructure = 0;
  bool topFieldFirst = false;
  bool framePredFrameDct = false;
  bool concealmentMotionVectors = false;
  bool qScaleType = false;
  bool intraVlcFormat = false;
  bool alternateScan = false;
  bool repeatFirstField = false;
  bool chroma420Type = false;
  bool progressiveFrame = false;

  bool framePicture() const { return pictureStructure == static_cast<std::uint8_t>(PictureStructure::Frame); }
  // How many fields the picture is shown for: a field picture one; a frame
  // two, or three when its first field is repeated; in a progressive
  // sequence a repeated frame is shown twice, or three times when its top
  // field is first.
  int shownFields(bool progressiveSequence) const {
    if (!framePicture()) return 1;
    if (!repeatFirstField) return 2;
    if (!progressiveSequence) return 3;
    return topFieldFirst ? 6 : 4;
  }
};

std::optional<SequenceHeader> parseSequenceHeader(std::span<const std::uint8_t> bytes);
std::optional<SequenceExtension> parseSequenceExtension(std::span<const std::uint8_t> bytes);
std::optional<GroupHeader> parseGroupHeader(std::span<const std::uint8_t> bytes);
std::optional<PictureHeader> parsePictureHeader(std::span<const std::uint8_t> bytes);
std::optional<PictureCodingExtension> parsePictureCodingExtension(std::span<const std::uint8_t> bytes);

}  // namespace kx::mpeg2
