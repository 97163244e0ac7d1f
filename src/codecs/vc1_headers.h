#pragma once
// VC-1 advanced profile (SMPTE 421M), as HD DVD carries it: the start codes
// and the headers a report, a clock or a frame splitter reads, each parsed
// from the bytes after its start code (the code byte excluded) into a plain
// struct.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/frame_rate.h"

namespace kx::vc1 {

// The byte after 00 00 01.
inline constexpr std::uint8_t kEndOfSequenceCode = 0x0A;
inline constexpr std::uint8_t kSliceCode = 0x0B;
inline constexpr std::uint8_t kFieldCode = 0x0C;
inline constexpr std::uint8_t kFrameCode = 0x0D;
inline constexpr std::uint8_t kEntryPointCode = 0x0E;
inline constexpr std::uint8_t kSequenceCode = 0x0F;

inline constexpr std::uint8_t kAdvancedProfile = 3;
// ASPECT_RATIO 15: the ratio is spelled out in the two sizes after it.
inline constexpr std::uint8_t kExplicitAspect = 15;

// The FRAMERATENR and FRAMERATEDR codes that name a rate: 1-7 and 1-2; 0
// is forbidden, larger codes are reserved.
inline constexpr std::uint8_t kFrameRateNumeratorCodes = 7, kFrameRateDenominatorCodes = 2;

// The sequence header. A header cut short is read as far as it goes: the
// parts whose bytes are missing are left out, and `complete` is false.
struct SequenceHeader {
  // The fixed part, 47 bits: PROFILE to DISPLAY_EXT.
  static constexpr std::size_t kFixedBytes = 6;
  std::uint8_t profile = 0, level = 0, colorDiffFormat = 0;
  std::uint8_t frameRateQPostProc = 0, bitRateQPostProc = 0;
  bool postProcFlag = false;
  std::uint16_t maxCodedWidth = 0, maxCodedHeight = 0;  // in steps of 2, less 1: the size is 2 * (value + 1)
  bool pulldown = false, interlace = false, frameCounter = false, frameInterpolation = false;
  bool progressiveSegmentedFrame = false;
  bool displayExtension = false;

  // DISPLAY_EXT's part.
  std::uint16_t displayWidth = 0, displayHeight = 0;  // DISP_HORIZ_SIZE, DISP_VERT_SIZE: less 1
  bool aspectRatioFlag = false;
  std::uint8_t aspectRatio = 0;
  std::uint8_t aspectWidth = 0, aspectHeight = 0;  // with kExplicitAspect: less 1
  bool frameRateFlag = false;
  bool frameRateIndicator = false;  // FRAMERATEIND: the rate is FRAMERATEEXP
  std::uint8_t frameRateNr = 0;     // FRAMERATENR
  std::uint8_t frameRateDr = 0;     // FRAMERATEDR
  std::uint16_t frameRateExp = 0;   // the rate in 1/32 Hz, less 1
  bool colorFormatFlag = false;
  std::uint8_t colorPrimaries = 0, transferCharacteristics = 0, matrixCoefficients = 0;

  bool hrdParamFlag = false;
  std::uint8_t hrdLeakyBuckets = 0;

  // How far the bytes went: the display extension up to its aspect ratio
  // (DISP_HORIZ_SIZE to ASPECT_RATIO and its sizes), the frame rate, all.
  bool displayRead = false, frameRateRead = false, complete = false;

  std::uint16_t codedWidth() const { return static_cast<std::uint16_t>(2 * maxCodedWidth + 2); }
  std::uint16_t codedHeight() const { return static_cast<std::uint16_t>(2 * maxCodedHeight + 2); }
  // The frame rate the header gives; nothing where it gives none, or a
  // forbidden or reserved code.
  std::optional<FrameRate> frameRate() const;
};

// The rates FRAMERATENR and FRAMERATEDR name; nothing for a forbidden or
// reserved code.
std::optional<std::int64_t> frameRateNumerator(std::uint8_t code);
std::optional<std::int64_t> frameRateDenominator(std::uint8_t code);

struct EntryPoint {
  bool brokenLink = false, closedEntry = false;
  bool panScan = false, referenceDistance = false, loopFilter = false, fastUvMc = false, extendedMv = false;
  std::uint8_t dquant = 0;
  bool variableSizedTransform = false, overlap = false;
  std::uint8_t quantizer = 0;
  bool codedSizeFlag = false;
  std::uint16_t codedWidth = 0, codedHeight = 0;  // CODED_WIDTH, CODED_HEIGHT: as MAX_CODED_*
  bool extendedDmv = false;
  std::optional<std::uint8_t> rangeMapY, rangeMapUv;
};

// FCM, present where the sequence is interlaced.
enum class FrameCodingMode : std::uint8_t { Progressive, FrameInterlace, FieldInterlace };
// PTYPE, and for a field pair the first field's type from FPTYPE.
enum class PictureType : std::uint8_t { I, P, B, BI, Skipped };

struct FrameHeader {
  FrameCodingMode codingMode = FrameCodingMode::Progressive;
  PictureType type = PictureType::I;         // of the frame, or of a field pair's first field
  PictureType secondField = PictureType::I;  // a field pair's second field

  // An I or P picture (a skipped one repeats the P before it): those are
  // shown after the B pictures that follow them in the stream.
  bool reference() const { return type == PictureType::I || type == PictureType::P || type == PictureType::Skipped; }
};

std::optional<SequenceHeader> parseSequenceHeader(std::span<const std::uint8_t> bytes);
// The entry point after `sequence`, whose HRD buckets it gives the fullness of.
std::optional<EntryPoint> parseEntryPoint(std::span<const std::uint8_t> bytes, const SequenceHeader& sequence);
// The first bits of a frame's header: what it needs is one byte.
std::optional<FrameHeader> parseFrameHeader(std::span<const std::uint8_t> bytes, bool interlace);

}  // namespace kx::vc1
