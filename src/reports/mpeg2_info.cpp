/*
 * Walks one payload run byte by byte and logs what its MPEG-2 headers say: size, aspect ratio,
 * frame rate, bit rate, progressive flag, illegal picture types and a PTS. Each byte enters the
 * window and then takes at most one branch of step. A start code arms a countdown or flag, and the
 * bytes after it run that down until a field is complete and can be parsed from the window, so
 * nothing looks ahead.
 */
#include "reports/mpeg2_info.h"

#include <array>
#include <string>

#include "base/hex_text.h"
#include "codecs/mpeg2_headers.h"
#include "reports/header_window.h"

namespace kx {
namespace {

// Indexed directly by the header's 4-bit code, so all 16 values need an entry, reserved ones
// included.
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
  HeaderWindow window;
  std::uint32_t pictures = 0;
  bool sequenceSeen = false;
  bool headersReported = false;
  int sequenceHeader = 0;          // b0..b6
  int pictureHeader = 0;           // b0..b1
  bool extensionId = false;        // b0
  int pictureCodingExtension = 0;  // b1..b5
  bool sequenceExtension = false;  // b1
  // Picture coding extensions still to pass before the PTS is logged; 0 before the first sequence
  // header and once logged.
  int firstPts = 0;
};

// The sequence header as far as b(count - 1).
mpeg2::SequenceHeader sequenceSoFar(const Mpeg2Parse& s, std::size_t count) {
  return *mpeg2::parseSequenceHeader(s.window.header<mpeg2::SequenceHeader::kBytes>(count));
}

void sequenceField(const Mpeg2Parse& s, LogSink& log) {
  if (s.sequenceHeader == 4) {  // b2: horizontal and vertical size in b0..b2
    const auto h = sequenceSoFar(s, 3);
    log.log("   size = " + std::to_string(h.width) + "x" + std::to_string(h.height));
  } else if (s.sequenceHeader == 3) {  // b3: aspect_ratio_information, frame_rate_code
    // b3 carries both codes, four bits each: 0x34 selects 16:9 and 29.97.
    const auto h = sequenceSoFar(s, 4);
    log.log(kAspectRatioLines[h.aspectRatioCode]);
    log.log(kFrameRateLines[h.frameRateCode]);
  } else if (s.sequenceHeader == 0) {  // b6: bit_rate_value in b4..b6
    // bit_rate_value counts units of 400 bits per second: 15000 logs 6000000 bps.
    log.log("  Sequence header bitrate = " + std::to_string(sequenceSoFar(s, 7).bitRateValue * 400) + " bps");
  }
}

void step(Mpeg2Parse& s, std::uint8_t byte, std::uint32_t pts, LogSink& log) {
  s.window.push(byte);
  if (s.window.at(mpeg2::kPictureCode)) {
    s.pictureHeader = 2;
  } else if (s.window.at(mpeg2::kSequenceCode)) {
    // After byte bn the countdown stands at 6 - n: b2 leaves 4, b3 leaves 3, b6 leaves 0.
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
    // The countdown runs on after reporting ends, so a repeated header's bytes are still consumed
    // here but log nothing.
    if (!s.headersReported) sequenceField(s, log);
  } else if (s.pictureHeader > 0) {
    if (--s.pictureHeader > 0) return;
    const int type = mpeg2::parsePictureHeader(s.window.header<mpeg2::PictureHeader::kBytes>(2))->codingType;
    if (type < static_cast<int>(mpeg2::PictureType::I) || type > static_cast<int>(mpeg2::PictureType::B))
      log.log("   illegal picture_coding_type = " + std::to_string(type));
  } else if (s.window.at(mpeg2::kExtensionCode)) {
    s.extensionId = true;
  } else if (s.extensionId) {
    s.extensionId = false;
    const auto id = mpeg2::extensionId(s.window.header<1>(1));
    if (id == mpeg2::ExtensionId::PictureCoding) {
      if (s.sequenceSeen) s.pictureCodingExtension = 5;
      // Pictures are counted by their coding extension, not their start code, so one without it
      // adds nothing.
      ++s.pictures;
    } else if (id == mpeg2::ExtensionId::Sequence) {
      s.sequenceExtension = true;
    }
  } else if (s.pictureCodingExtension > 0) {
    // Set to 5 at b0, the countdown reaches 1 at b4. Only then does firstPts drop: 2 to 1 at the
    // first extension, 1 to 0 at the second, which logs.
    if (--s.pictureCodingExtension == 1 && s.firstPts > 0 && --s.firstPts == 0)
      log.log("   First Video PTS = " + hex8(pts));
  } else if (s.sequenceExtension) {
    s.sequenceExtension = false;
    if (!s.headersReported) {
      const auto extension = mpeg2::parseSequenceExtension(s.window.header<mpeg2::SequenceExtension::kBytes>(2));
      log.log("   Progressive Sequence = " + std::to_string(int{extension->progressiveSequence}));
      // Until a sequence extension gets here, each further sequence header logs its fields again.
      s.headersReported = true;
    }
  }
}

}  // namespace

void reportMpeg2(std::span<const std::uint8_t> run, std::uint32_t pts, LogSink& log) {
  // Fresh state for each call: a header split between two runs is not joined.
  Mpeg2Parse state;
  for (const std::uint8_t byte : run) step(state, byte, pts, log);
}

}  // namespace kx
