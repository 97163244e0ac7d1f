/*
 * Parses H.264 parameter sets, slice headers, delimiters and SEI messages from single NAL units.
 * The sequence parameter set, slice and SEI parsers first copy a bounded part of the payload with
 * the emulation prevention bytes removed, since the fields can only be read at their right bit
 * positions after that. Fields have no markers of their own, so each one must be read or skipped
 * in order, even if its value is not wanted. A slice header can be parsed only after its sequence
 * parameter set, which decides what fields it has and how wide they are.
 */
#include "codecs/h264_headers.h"

#include <algorithm>
#include <array>

#include "base/bit_reader.h"

namespace kx::h264 {

namespace {

// Enough for a sequence parameter set with every scaling list, and far more
// than the fields of a slice header read here.
constexpr std::size_t kParameterSetBytes = 512, kSliceHeaderBytes = 64;

bool flag(BitReader& bits) { return bits.get(1) != 0; }

// Walks over a list without keeping it, yet has to follow the values, because they decide how many
// codes are present. Once next becomes 0 no further code is read for this list: a first delta of
// -8 gives (8 - 8 + 256) % 256 = 0, so one code stands for the whole list.
void skipScalingList(BitReader& bits, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size; ++j) {
    if (next != 0) next = (last + readSignedGolomb(bits) + 256) % 256;
    if (next != 0) last = next;
  }
}

void readHighProfileFields(BitReader& bits, SequenceParameterSet& sps) {
  sps.chromaFormatIdc = readUnsignedGolomb(bits);
  if (sps.chromaFormatIdc == 3) sps.separateColourPlane = flag(bits);
  sps.bitDepthLuma = readUnsignedGolomb(bits) + 8;
  sps.bitDepthChroma = readUnsignedGolomb(bits) + 8;
  bits.skip(1);             // qpprime_y_zero_transform_bypass_flag
  if (!flag(bits)) return;  // seq_scaling_matrix_present_flag
  // Chroma format 3 has 12 lists and the others 8; the first six hold 16 entries and the rest 64.
  // A list whose flag is clear takes no more bits.
  for (int i = 0; i < (sps.chromaFormatIdc != 3 ? 8 : 12); ++i)
    if (flag(bits)) skipScalingList(bits, i < 6 ? 16 : 64);
}

void readPictureOrder(BitReader& bits, SequenceParameterSet& sps) {
  sps.picOrderCntType = readUnsignedGolomb(bits);
  if (sps.picOrderCntType == 0) {
    sps.log2MaxPicOrderCntLsb = std::min(readUnsignedGolomb(bits) + 4, 16u);
  } else if (sps.picOrderCntType == 1) {
    sps.deltaPicOrderAlwaysZero = flag(bits);
    // Read only to move the reader on; the values are dropped.
    readSignedGolomb(bits), readSignedGolomb(bits);  // offsets for non-reference and bottom field
    // The cap keeps a damaged count from running the loop billions of times. Type 2 has no fields
    // here and falls through both branches.
    for (std::uint32_t n = std::min(readUnsignedGolomb(bits), 255u); n > 0; --n) readSignedGolomb(bits);
  }
}

// The VUI up to its timing information.
std::optional<VuiTiming> readVuiTiming(BitReader& bits) {
  constexpr std::uint32_t kExtendedSar = 255;
  // The 8 bits are read only when the flag before them is set, so the order of the two operands
  // matters.
  if (flag(bits) && bits.get(8) == kExtendedSar) bits.skip(16 + 16);  // aspect_ratio_idc, sar_width, sar_height
  if (flag(bits)) bits.skip(1);                                       // overscan
  if (flag(bits)) {                                                   // video_signal_type
    bits.skip(3 + 1);
    if (flag(bits)) bits.skip(8 + 8 + 8);  // colour description
  }
  if (flag(bits)) readUnsignedGolomb(bits), readUnsignedGolomb(bits);  // chroma sample locations
  if (!flag(bits)) return std::nullopt;
  VuiTiming timing;
  timing.numUnitsInTick = bits.get(32);
  timing.timeScale = bits.get(32);
  timing.fixedFrameRate = flag(bits);
  // Timing cut off by the end of the bytes is dropped alone; the caller still returns the rest of
  // the set.
  if (bits.overran()) return std::nullopt;
  return timing;
}

}  // namespace

bool highProfile(std::uint8_t profileIdc) {
  constexpr std::array<std::uint8_t, 13> kProfiles{100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  return std::find(kProfiles.begin(), kProfiles.end(), profileIdc) != kProfiles.end();
}

std::optional<std::uint8_t> delimiterPictureType(std::span<const std::uint8_t> nal) {
  if (nal.size() < 2) return std::nullopt;
  // The type is the top three bits of the byte after the header: 0x10 gives 0 and 0xF0 gives 7.
  return static_cast<std::uint8_t>(nal[1] >> 5);
}

std::vector<std::uint8_t> unescapedPayload(std::span<const std::uint8_t> nal, std::size_t limit) {
  std::vector<std::uint8_t> payload;
  int zeros = 0;
  // Starts at 1 to leave out the header byte; the limit counts the bytes kept, not those read.
  for (std::size_t i = 1; i < nal.size() && payload.size() < limit; ++i) {
    const std::uint8_t byte = nal[i];
    if (zeros >= 2 && byte == 3) {
      // The count restarts after a dropped byte, so 00 00 03 00 00 03 loses both 03 bytes and
      // leaves four zeros.
      zeros = 0;
      continue;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    payload.push_back(byte);
  }
  return payload;
}

std::uint32_t SequenceParameterSet::width() const {
  const std::uint32_t full = widthInMbs * 16;
  if (!cropping) return full;
  const std::uint32_t step = chromaFormatIdc == 1 || chromaFormatIdc == 2 ? 2 : 1;
  // Clamped so that oversized cropping gives 0 instead of wrapping round. With chroma format 1,
  // 120 macroblocks and a right crop of 4 give 1920 - 8 = 1912.
  return full - std::min(full, (cropping->left + cropping->right) * step);
}

std::uint32_t SequenceParameterSet::height() const {
  const std::uint32_t fields = frameMbsOnly ? 1 : 2;  // map units are frames or field pairs
  const std::uint32_t full = heightInMapUnits * 16 * fields;
  if (!cropping) return full;
  // Field coding doubles the step as it doubles the height: 34 map units give 34 * 16 * 2 = 1088
  // lines, and a bottom crop of 2 at step 4 takes off 8, leaving 1080.
  const std::uint32_t step = (chromaFormatIdc == 1 ? 2 : 1) * fields;
  return full - std::min(full, (cropping->top + cropping->bottom) * step);
}

std::optional<ProfileLevel> parseProfileLevel(std::span<const std::uint8_t> payload) {
  if (payload.size() < ProfileLevel::kBytes) return std::nullopt;
  return ProfileLevel{payload[0], payload[1], payload[2]};
}

std::optional<SequenceParameterSet> parseSequenceParameterSet(std::span<const std::uint8_t> nal) {
  const std::vector<std::uint8_t> payload = unescapedPayload(nal, kParameterSetBytes);
  BitReader bits(payload);
  SequenceParameterSet sps;
  const auto profile = parseProfileLevel(payload);
  if (!profile) return std::nullopt;
  // Fills only the inherited part, so the other members keep their defaults, such as chroma format
  // 1 and 8-bit depth, for profiles that do not write them.
  static_cast<ProfileLevel&>(sps) = *profile;
  // These bytes were taken straight from the payload, so the reader has yet to pass them.
  bits.skip(8 * ProfileLevel::kBytes);
  sps.id = readUnsignedGolomb(bits);
  if (highProfile(sps.profileIdc)) readHighProfileFields(bits, sps);
  // Both at most 16 in a valid set: a damaged one must not ask for more bits at once.
  sps.log2MaxFrameNum = std::min(readUnsignedGolomb(bits) + 4, 16u);
  readPictureOrder(bits, sps);
  sps.maxNumRefFrames = readUnsignedGolomb(bits);
  bits.skip(1);  // gaps_in_frame_num_value_allowed_flag
  sps.widthInMbs = readUnsignedGolomb(bits) + 1;
  sps.heightInMapUnits = readUnsignedGolomb(bits) + 1;
  sps.frameMbsOnly = flag(bits);
  if (!sps.frameMbsOnly) sps.mbAdaptiveFrameField = flag(bits);
  sps.direct8x8Inference = flag(bits);
  if (flag(bits)) {
    Cropping& crop = sps.cropping.emplace();
    crop.left = readUnsignedGolomb(bits);
    crop.right = readUnsignedGolomb(bits);
    crop.top = readUnsignedGolomb(bits);
    crop.bottom = readUnsignedGolomb(bits);
  }
  // vui_parameters_present_flag: a set whose bytes end before it was cut.
  const bool vui = flag(bits);
  // Tested before the VUI is read, so that a cut there costs the timing and not the whole set.
  if (bits.overran()) return std::nullopt;
  if (vui) sps.timing = readVuiTiming(bits);
  return sps;
}

std::optional<SliceHeader> parseSliceHeader(std::span<const std::uint8_t> nal, const SequenceParameterSet& sps) {
  if (nal.empty()) return std::nullopt;
  const std::vector<std::uint8_t> payload = unescapedPayload(nal, kSliceHeaderBytes);
  BitReader bits(payload);
  SliceHeader slice;
  slice.nal = nalHeader(nal[0]);
  slice.firstMbInSlice = readUnsignedGolomb(bits);
  slice.sliceType = readUnsignedGolomb(bits);
  slice.picParameterSetId = readUnsignedGolomb(bits);
  if (sps.separateColourPlane) slice.colourPlaneId = static_cast<std::uint8_t>(bits.get(2));
  // The width comes from the parameter set, so a set other than the slice's own would shift every
  // field after this one.
  slice.frameNum = bits.get(static_cast<int>(sps.log2MaxFrameNum));
  if (!sps.frameMbsOnly) {
    slice.fieldPic = flag(bits);
    if (slice.fieldPic) slice.bottomField = flag(bits);
  }
  if (slice.idr()) slice.idrPicId = readUnsignedGolomb(bits);
  if (sps.picOrderCntType == 0) slice.picOrderCntLsb = bits.get(static_cast<int>(sps.log2MaxPicOrderCntLsb));
  // One test at the end covers all the reads above, so no partly read header is given out.
  if (bits.overran()) return std::nullopt;
  return slice;
}

// SEI messages one after another, each a type and a size, both written as
// runs of FF bytes and a last byte that are summed, then its payload; the
// trailing bits (80) end them.
bool holdsRecoveryPoint(std::span<const std::uint8_t> nal) {
  constexpr std::uint32_t kRecoveryPoint = 6;
  const std::vector<std::uint8_t> payload = unescapedPayload(nal, kParameterSetBytes);
  std::size_t at = 0;
  // Reads one type or size and leaves `at` behind it: FF FF 05 gives 255 + 255 + 5 = 515. If the
  // bytes end inside the run of FF, the sum so far is returned.
  const auto sum = [&] {
    std::uint32_t value = 0;
    while (at < payload.size() && payload[at] == 0xFF) value += payload[at++];
    return at < payload.size() ? value + payload[at++] : value;
  };
  while (at < payload.size() && payload[at] != 0x80) {
    // The type must be read before the size, and the declarators are evaluated in that order.
    const std::uint32_t type = sum(), size = sum();
    if (type == kRecoveryPoint) return true;
    // A size reaching past the payload ends the loop at its next test, with no byte read out
    // there.
    at += size;
  }
  return false;
}

}  // namespace kx::h264
