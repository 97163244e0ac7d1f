#include "reports/picture_size.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/bit_reader.h"

namespace kx {

namespace {

// The bytes after the first start code 00 00 01 `code` that has `count` of them.
std::optional<std::span<const std::uint8_t>> afterStartCode(std::span<const std::uint8_t> run, std::uint8_t code,
                                                            std::size_t count) {
  const std::array<std::uint8_t, 4> startCode{0, 0, 1, code};
  const auto at = std::search(run.begin(), run.end(), startCode.begin(), startCode.end());
  if (run.end() - at < static_cast<std::ptrdiff_t>(startCode.size() + count)) return std::nullopt;
  return run.subspan(static_cast<std::size_t>(at - run.begin()) + startCode.size(), count);
}

constexpr std::uint8_t kMpeg2SequenceHeader = 0xB3, kVc1SequenceHeader = 0x0F;

// horizontal_size_value 12 bits, vertical_size_value 12 bits.
std::optional<PictureSize> mpeg2Size(std::span<const std::uint8_t> run) {
  const auto b = afterStartCode(run, kMpeg2SequenceHeader, 3);
  if (!b) return std::nullopt;
  const auto& h = *b;
  return PictureSize{static_cast<std::uint16_t>(h[0] << 4 | h[1] >> 4), static_cast<std::uint16_t>((h[1] & 15) << 8 | h[2])};
}

// Advanced profile: 16 bits of profile, level and rates, then
// MAX_CODED_WIDTH and MAX_CODED_HEIGHT, 12 bits each, in steps of 2 from 2.
std::optional<PictureSize> vc1Size(std::span<const std::uint8_t> run) {
  const auto b = afterStartCode(run, kVc1SequenceHeader, 5);
  if (!b) return std::nullopt;
  const auto& h = *b;
  const auto width = static_cast<std::uint16_t>((h[2] << 4 | h[3] >> 4) * 2 + 2);
  const auto height = static_cast<std::uint16_t>(((h[3] & 15) << 8 | h[4]) * 2 + 2);
  return PictureSize{width, height};
}

// ---- H.264: the sequence parameter set, read as far as its frame cropping ----

constexpr std::uint8_t kSpsNalType = 7;
constexpr std::size_t kSpsBytesRead = 512;  // more than a set with every scaling list needs

void skipScalingList(BitReader& r, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size; ++j) {
    if (next != 0) next = (last + readSignedGolomb(r) + 256) % 256;
    if (next != 0) last = next;
  }
}

// The profiles whose sets carry chroma format, bit depths and scaling lists.
bool highProfile(std::uint32_t profile) {
  constexpr std::array<std::uint8_t, 13> kProfiles{100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  return std::find(kProfiles.begin(), kProfiles.end(), profile) != kProfiles.end();
}

// The set's bytes after its NAL header, emulation prevention bytes taken out.
std::vector<std::uint8_t> spsPayload(std::span<const std::uint8_t> run) {
  std::vector<std::uint8_t> sps;
  for (std::size_t at = 0; at + 3 < run.size(); ++at) {
    if (run[at] != 0 || run[at + 1] != 0 || run[at + 2] != 1 || (run[at + 3] & 0x1F) != kSpsNalType) continue;
    for (std::size_t i = at + 4; i < run.size() && sps.size() < kSpsBytesRead; ++i) {
      const bool escape = run[i] == 3 && sps.size() >= 2 && sps[sps.size() - 1] == 0 && sps[sps.size() - 2] == 0;
      if (!escape) sps.push_back(run[i]);
    }
    break;
  }
  return sps;
}

std::optional<PictureSize> h264Size(std::span<const std::uint8_t> run) {
  const std::vector<std::uint8_t> sps = spsPayload(run);
  if (sps.empty()) return std::nullopt;
  BitReader r(sps);
  const std::uint32_t profile = r.get(8);
  r.skip(16);  // constraint flags, level
  readUnsignedGolomb(r);  // seq_parameter_set_id
  std::uint32_t chromaFormat = 1;
  if (highProfile(profile)) {
    chromaFormat = readUnsignedGolomb(r);
    if (chromaFormat == 3) r.skip(1);
    readUnsignedGolomb(r), readUnsignedGolomb(r);  // bit depths
    r.skip(1);
    if (r.get(1))
      for (int i = 0; i < (chromaFormat != 3 ? 8 : 12); ++i)
        if (r.get(1)) skipScalingList(r, i < 6 ? 16 : 64);
  }
  readUnsignedGolomb(r);  // log2_max_frame_num_minus4
  if (const std::uint32_t order = readUnsignedGolomb(r); order == 0) {
    readUnsignedGolomb(r);
  } else if (order == 1) {
    r.skip(1);
    readSignedGolomb(r), readSignedGolomb(r);
    for (std::uint32_t n = std::min(readUnsignedGolomb(r), 255u); n > 0; --n) readSignedGolomb(r);
  }
  readUnsignedGolomb(r);  // max_num_ref_frames
  r.skip(1);
  const std::uint32_t widthMbs = readUnsignedGolomb(r) + 1, heightUnits = readUnsignedGolomb(r) + 1;
  const std::uint32_t fields = r.get(1) ? 1 : 2;  // frame_mbs_only_flag: map units are frames or field pairs
  if (fields == 2) r.skip(1);
  r.skip(1);  // direct_8x8_inference_flag
  std::uint32_t width = widthMbs * 16, height = heightUnits * 16 * fields;
  if (r.get(1)) {  // frame cropping, in chroma samples
    const std::uint32_t left = readUnsignedGolomb(r), right = readUnsignedGolomb(r), top = readUnsignedGolomb(r),
                        bottom = readUnsignedGolomb(r);
    const std::uint32_t stepX = chromaFormat == 1 || chromaFormat == 2 ? 2 : 1;
    const std::uint32_t stepY = (chromaFormat == 1 ? 2 : 1) * fields;
    width -= std::min(width, (left + right) * stepX);
    height -= std::min(height, (top + bottom) * stepY);
  }
  if (r.remainingBits() == 0 || width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return std::nullopt;
  return PictureSize{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
}

using SizeReader = std::optional<PictureSize> (*)(std::span<const std::uint8_t>);
// By VideoType: MPEG-2, H.264, VC-1.
constexpr std::array<SizeReader, 3> kSizeReaders{mpeg2Size, h264Size, vc1Size};

}  // namespace

std::optional<PictureSize> sequencePictureSize(VideoType type, std::span<const std::uint8_t> run) {
  return kSizeReaders[static_cast<std::size_t>(type)](run);
}

}  // namespace kx
