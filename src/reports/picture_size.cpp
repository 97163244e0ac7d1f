#include "reports/picture_size.h"

#include "codecs/h264_headers.h"
#include "codecs/header_bytes.h"
#include "codecs/mpeg2_headers.h"
#include "codecs/start_code.h"
#include "codecs/vc1_headers.h"

namespace kx {

namespace {

// The first unit in `run` whose start code's code byte passes `wanted`,
// from that byte on (an H.264 NAL unit's header byte).
template <class Wanted>
std::optional<std::span<const std::uint8_t>> unitFrom(std::span<const std::uint8_t> run, Wanted wanted) {
  StartCodeState codes;
  for (std::size_t at = 0; at < run.size();) {
    at += codes.find(run.subspan(at));
    if (codes.atCode() && wanted(codes.code())) return run.subspan(at - 1);
  }
  return std::nullopt;
}

// The bytes of the first header in `run` that opens with 00 00 01 `code`, after that code.
std::span<const std::uint8_t> headerAfter(std::span<const std::uint8_t> run, std::uint8_t code) {
  const auto unit = unitFrom(run, [code](std::uint8_t found) { return found == code; });
  return unit ? unit->subspan(1) : std::span<const std::uint8_t>{};
}

// The first three bytes hold horizontal_size_value and vertical_size_value.
std::optional<PictureSize> mpeg2Size(std::span<const std::uint8_t> run) {
  constexpr std::size_t kSizeBytes = 3;
  const auto bytes = headerAfter(run, mpeg2::kSequenceCode);
  if (bytes.size() < kSizeBytes) return std::nullopt;
  const auto header = mpeg2::parseSequenceHeader(headerBytes<mpeg2::SequenceHeader::kBytes>(bytes));
  return PictureSize{header->width, header->height};
}

// The first five bytes hold MAX_CODED_WIDTH and MAX_CODED_HEIGHT.
std::optional<PictureSize> vc1Size(std::span<const std::uint8_t> run) {
  constexpr std::size_t kSizeBytes = 5;
  const auto bytes = headerAfter(run, vc1::kSequenceCode);
  if (bytes.size() < kSizeBytes) return std::nullopt;
  const auto header = vc1::parseSequenceHeader(headerBytes<vc1::SequenceHeader::kFixedBytes>(bytes));
  return PictureSize{header->codedWidth(), header->codedHeight()};
}

// The sequence parameter set's frame, cropped.
std::optional<PictureSize> h264Size(std::span<const std::uint8_t> run) {
  const auto nal =
      unitFrom(run, [](std::uint8_t code) { return h264::nalHeader(code).is(h264::NalType::SequenceParameterSet); });
  if (!nal) return std::nullopt;
  const auto sps = h264::parseSequenceParameterSet(*nal);
  if (!sps) return std::nullopt;
  const std::uint32_t width = sps->width(), height = sps->height();
  if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return std::nullopt;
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
