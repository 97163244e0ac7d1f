#pragma once
// H.264 (ISO/IEC 14496-10): NAL unit types and the headers a report, a
// clock or a frame splitter reads, parsed into plain structs. A NAL unit's
// bytes are given from its header byte on (the byte after 00 00 01), as
// the stream carries them: the parsers take emulation prevention out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kx::h264 {

// nal_unit_type, the low five bits of the byte after 00 00 01.
enum class NalType : std::uint8_t {
  Slice = 1,
  SliceDataA = 2,
  SliceIdr = 5,
  Sei = 6,
  SequenceParameterSet = 7,
  PictureParameterSet = 8,
  AccessUnitDelimiter = 9,
  EndOfSequence = 10,
  EndOfStream = 11,
  Filler = 12,
};

struct NalHeader {
  bool forbiddenBit = false;  // forbidden_zero_bit set: not a NAL unit
  std::uint8_t refIdc = 0;    // nal_ref_idc
  std::uint8_t type = 0;      // nal_unit_type

  bool is(NalType t) const { return type == static_cast<std::uint8_t>(t); }
  bool slice() const { return is(NalType::Slice) || is(NalType::SliceIdr); }
};

constexpr NalHeader nalHeader(std::uint8_t byte) {
  return {(byte & 0x80) != 0, static_cast<std::uint8_t>(byte >> 5 & 3), static_cast<std::uint8_t>(byte & 0x1F)};
}

// The whole header byte of an access unit delimiter as encoders write it
// (nal_ref_idc 0): what opens every picture of an HD DVD stream.
inline constexpr std::uint8_t kDelimiterByte = static_cast<std::uint8_t>(NalType::AccessUnitDelimiter);

// The profiles whose parameter sets carry chroma format, bit depths and
// scaling lists.
bool highProfile(std::uint8_t profileIdc);

// primary_pic_type of an access unit delimiter: 0 when every slice is an I slice.
inline constexpr std::uint8_t kPrimaryIntra = 0;
std::optional<std::uint8_t> delimiterPictureType(std::span<const std::uint8_t> nal);

// A NAL unit's payload (after its header byte) with every emulation
// prevention byte (00 00 03) taken out, at most `limit` bytes of it.
std::vector<std::uint8_t> unescapedPayload(std::span<const std::uint8_t> nal, std::size_t limit);

struct Cropping {
  std::uint32_t left = 0, right = 0, top = 0, bottom = 0;  // in chroma sample steps
};

struct VuiTiming {
  std::uint32_t numUnitsInTick = 0;
  std::uint32_t timeScale = 0;
  bool fixedFrameRate = false;
};

// The first three bytes of a sequence parameter set, whole bytes each.
struct ProfileLevel {
  static constexpr std::size_t kBytes = 3;
  std::uint8_t profileIdc = 0;
  std::uint8_t constraintFlags = 0;  // constraint_set0_flag in bit 7 ... set5 in bit 2
  std::uint8_t levelIdc = 0;

  bool constraintSet3() const { return (constraintFlags & 0x10) != 0; }
};

struct SequenceParameterSet : ProfileLevel {
  std::uint32_t id = 0;
  std::uint32_t chromaFormatIdc = 1;
  bool separateColourPlane = false;
  std::uint32_t bitDepthLuma = 8, bitDepthChroma = 8;
  std::uint32_t log2MaxFrameNum = 4;
  std::uint32_t picOrderCntType = 0;
  std::uint32_t log2MaxPicOrderCntLsb = 4;
  bool deltaPicOrderAlwaysZero = false;
  std::uint32_t maxNumRefFrames = 0;
  std::uint32_t widthInMbs = 0, heightInMapUnits = 0;
  bool frameMbsOnly = true;
  bool mbAdaptiveFrameField = false;
  bool direct8x8Inference = false;
  std::optional<Cropping> cropping;
  std::optional<VuiTiming> timing;  // of the VUI, where it has them

  // The frame's size in luma samples, the cropping taken off.
  std::uint32_t width() const;
  std::uint32_t height() const;
};

// The fields of a slice header that need no picture parameter set.
struct SliceHeader {
  NalHeader nal;
  std::uint32_t firstMbInSlice = 0;
  std::uint32_t sliceType = 0;  // slice_type: 0-4, or 5-9 where every slice of the picture has the type
  std::uint32_t picParameterSetId = 0;
  std::uint8_t colourPlaneId = 0;
  std::uint32_t frameNum = 0;
  bool fieldPic = false, bottomField = false;
  std::uint32_t idrPicId = 0;
  std::uint32_t picOrderCntLsb = 0;  // with picOrderCntType 0

  bool idr() const { return nal.is(NalType::SliceIdr); }
  bool intra() const { return sliceType % 5 == 2; }  // I
};

// The profile and level from a sequence parameter set's payload bytes
// (after its header byte); nothing when fewer than three.
std::optional<ProfileLevel> parseProfileLevel(std::span<const std::uint8_t> payload);
// A sequence parameter set read as far as its VUI timing; nothing when its
// bytes end before the frame cropping.
std::optional<SequenceParameterSet> parseSequenceParameterSet(std::span<const std::uint8_t> nal);
// A slice's header, read with the sequence parameter set it refers to.
std::optional<SliceHeader> parseSliceHeader(std::span<const std::uint8_t> nal, const SequenceParameterSet& sps);
// Whether an SEI NAL unit holds a recovery point message: its picture is
// where decoding can begin though it is no IDR picture (an open group's I
// picture).
bool holdsRecoveryPoint(std::span<const std::uint8_t> nal);

}  // namespace kx::h264
