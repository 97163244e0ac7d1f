#pragma once
// When the pictures of one codec are shown, told by their headers: the
// picture clock (picture_clock.h) finds the headers and the stamps, a
// timeline per codec places the pictures.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "base/media_time.h"

namespace kx {

class PictureTimeline {
 public:
  // The earliest picture shown and the end of the last, from the stamp of
  // the first stamped picture.
  struct Span {
    MediaTime start, end;
  };

  virtual ~PictureTimeline() = default;

  // How many bytes of the header after the start code `code` it reads (0: none).
  virtual std::size_t wanted(std::uint8_t code) const = 0;
  // A start code, before its header's bytes.
  virtual void begin(std::uint8_t code) = 0;
  // The header after `code`: its bytes, fewer than wanted where the next
  // start code cut it short; for a whole picture header, the time of the
  // stamp of the packet it began in, from the first such stamp.
  virtual void header(std::uint8_t code, std::span<const std::uint8_t> bytes, std::optional<MediaTime> stamp) = 0;

  // Nothing without a frame rate or a stamped picture.
  virtual std::optional<Span> shown() const = 0;
  // How many frames the pictures so far are shown for.
  virtual std::int64_t frames() const = 0;
};

std::unique_ptr<PictureTimeline> makeMpeg2Timeline();
std::unique_ptr<PictureTimeline> makeVc1Timeline();

}  // namespace kx
