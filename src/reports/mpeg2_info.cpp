#include "reports/mpeg2_info.h"

#include <array>
#include <string>

#include "base/hex_text.h"
#include "base/bit_reader.h"

namespace kx {
namespace {

constexpr std::uint32_t kPictureStart = 0x00000100;
constexpr std::uint32_t kSequenceHeader = 0x000001B3;
constexpr std::uint32_t kExtensionStart = 0x000001B5;
constexpr std::uint32_t kSequenceExtensionId = 1;
constexpr std::uint32_t kPictureCodingExtensionId = 8;

constexpr std::array<const char*, 16> kAspectRatioLines = {
    "   Aspect ratio = forbidden", "   Aspect ratio = square samples", "   Aspect ratio = 4:3",
    "   Aspect ratio = 16:9",      "   Aspect ratio = 2.21:1",         "   Aspect ratio = reserved",
    "   Aspect ratio = reserved",  "   Aspect ratio = reserved",       "   Aspect ratio = reserved",
    "   Aspect ratio = reserved",  "   Aspect ratio = reserved",       "   Aspect ratio = reserved",
    "   Aspect ratio = reserved",  "   Aspect ratio = reserved",       "   Aspect ratio = reserved",
    "   Aspect ratio = reserved"};

constexpr std::array<const char*, 16> kFrameRateLines = {
    "   Frame rate = forbidden", "   Frame rate = 23.976",   "   Frame rate = 24",       "   Frame rate = 25",
    "   Frame rate = 29.97",     "   Frame rate = 30",       "   Frame rate = 50",       "   Frame rate = 59.94",
    "   Frame rate = 60",        "   Frame rate = reserved", "   Frame rate = reserved", "   Frame rate = reserved",
    "   Frame rate = reserved",  "   Frame rate = reserved", "   Frame rate = reserved", "   Frame rate = reserved"};

// Bytes after a start code are b0, b1, ...; each countdown names the field
// by the value it has after the byte that ends it.
struct Mpeg2Parse {
  std::uint32_t window = 0;  // the last four bytes read
  std::uint32_t pictures = 0;
  bool sequenceSeen = false;
  bool headersReported = false;
  int sequenceHeader = 0;           // b0..b6
  int pictureHeader = 0;            // b0..b1
  bool extensionId = false;         // b0
  int pictureCodingExtension = 0;   // b1..b5
  bool sequenceExtension = false;   // b1
  int firstPts = 0;
};

void sequenceField(const Mpeg2Parse& s, LogSink& log) {
  const std::uint32_t w = s.window;
  if (s.sequenceHeader == 4) {  // b2: horizontal and vertical size in b0..b2
    log.log("   size = " + std::to_string(bitsAt(w, 12, 12)) + "x" + std::to_string(bitsAt(w, 0, 12)));
  } else if (s.sequenceHeader == 3) {  // b3: aspect_ratio_information, frame_rate_code
    log.log(kAspectRatioLines[bitsAt(w, 4, 4)]);
    log.log(kFrameRateLines[bitsAt(w, 0, 4)]);
  } else if (s.sequenceHeader == 0) {  // b6: bit_rate_value in b4..b6
    log.log("  Sequence header bitrate = " + std::to_string(bitsAt(w, 6, 18) * 400) + " bps");
  }
}

void step(Mpeg2Parse& s, std::uint8_t byte, std::uint32_t pts, LogSink& log) {
  s.window = s.window << 8 | byte;
  if (s.window == kPictureStart) {
    s.pictureHeader = 2;
  } else if (s.window == kSequenceHeader) {
    s.sequenceHeader = 7;
    if (!s.sequenceSeen) {
      log.log("   Sequence Header found");
      log.log("   " + std::to_string(s.pictures) + " frames before first Sequence Header");
      s.sequenceSeen = true;
      s.firstPts = 2;
    }
    s.pictures = 0;
  } else if (s.sequenceHeader > 0) {
    --s.sequenceHeader;
    if (!s.headersReported) sequenceField(s, log);
  } else if (s.pictureHeader > 0) {
    const std::uint32_t type = bitsAt(byte, 3, 3);
    if (--s.pictureHeader == 0 && (type == 0 || type > 3))
      log.log("   illegal picture_coding_type = " + std::to_string(type));
  } else if (s.window == kExtensionStart) {
    s.extensionId = true;
  } else if (s.extensionId) {
    s.extensionId = false;
    const std::uint32_t id = bitsAt(byte, 4, 4);
    if (id == kPictureCodingExtensionId) {
      if (s.sequenceSeen) s.pictureCodingExtension = 5;
      ++s.pictures;
    } else if (id == kSequenceExtensionId) {
      s.sequenceExtension = true;
    }
  } else if (s.pictureCodingExtension > 0) {
    if (--s.pictureCodingExtension == 1 && s.firstPts > 0 && --s.firstPts == 0)
      log.log("   First Video PTS = " + hex8(pts));
  } else if (s.sequenceExtension) {
    s.sequenceExtension = false;
    if (!s.headersReported) {
      log.log("   Progressive Sequence = " + std::to_string(bitsAt(byte, 3, 1)));
      s.headersReported = true;
    }
  }
}

}  // namespace

void reportMpeg2(std::span<const std::uint8_t> run, std::uint32_t pts, LogSink& log) {
  Mpeg2Parse state;
  for (const std::uint8_t byte : run) step(state, byte, pts, log);
}

}  // namespace kx
