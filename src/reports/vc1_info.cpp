#include "reports/vc1_info.h"

#include <array>
#include <charconv>
#include <string>

#include "base/hex_text.h"
#include "base/bit_reader.h"

namespace kx {
namespace {

constexpr std::uint32_t kFrameStart = 0x0000010D;
constexpr std::uint32_t kSequenceHeader = 0x0000010F;

// Code 15 is not in the table: the header then spells the ratio out.
constexpr std::uint32_t kExplicitAspect = 15;
constexpr std::array<const char*, 15> kAspectRatios = {
    "unspecified",         "1:1 (square samples)", "12:11 (704x576 4:3)",  "10:11 (704x480 4:3)",
    "16:11 (704x576 16:9)", "40:33 (704x480 16:9)", "24:11 (352x576 4:3)",  "20:11 (352x480 4:3)",
    "32:11 (352x576 16:9)", "80:33 (352x480 16:9)", "18:11 (48$576 4:3)",   "15:11 (48$480 4:3)",
    "64:33 (528x576 16:9)", "160:99 (528x480 16:9)", "Reserved"};

// Frame-rate numerators and denominators; 0 marks the forbidden code, codes
// past the end are reserved.
constexpr std::array<std::uint32_t, 8> kRateNumerators = {0, 24000, 25000, 30000, 50000, 60000, 48000, 72000};
constexpr std::array<std::uint32_t, 3> kRateDenominators = {0, 1000, 1001};

// The bytes after the sequence header start code are b0, b1, ...; each
// countdown names the field by the value it has after the byte that ends it.
struct Vc1Parse {
  std::uint32_t window = 0;  // the last four bytes, b(n-3)..b(n) at the byte read
  std::uint32_t frames = 0;
  bool sequenceSeen = false;
  bool reportDone = false;
  int frameHeader = 0;       // 4 bytes after a frame start code
  int sequenceHeader = 0;    // b0..b5
  int displayExtension = 0;  // b6..b9
  int aspectSizes = 0;       // b10..b11: ASPECT_HORIZ_SIZE, ASPECT_VERT_SIZE when ASPECT_RATIO is 15
  bool aspectStep = false;   // FRAMERATE_FLAG's byte: b10, or b12 after the two sizes
  int frameRate = 0;         // the two bytes after it
  int firstPts = 0;
};

// General format, at most 15 significant digits, no trailing zeros, and '.'
// whatever the C locale says: 30000/1001 gives 29.97002997003.
std::string rateText(double rate) {
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, rate, std::chars_format::general, 15).ptr};
}

const char* rateWarning(std::uint32_t code, std::size_t tableSize) {
  if (code == 0) return "   Forbidden Frame Rate!";
  return code >= tableSize ? "   Reserved Frame Rate!" : nullptr;
}

// Two bytes after FRAMERATE_FLAG's byte (b10, or b12 after explicit aspect
// sizes): the window holds the byte before that one, that one and the two
// after it, so the fields lie at the same bits either way.
void reportFrameRate(Vc1Parse& s, LogSink& log) {
  const std::uint32_t w = s.window;
  if (bitsAt(w, 22, 1) == 1) {
    const double rate = (bitsAt(w, 6, 16) + 1) / 32.0;
    log.log("   Frame Rate =" + rateText(rate));
    s.reportDone = true;
    return;
  }
  const std::uint32_t nr = bitsAt(w, 14, 8);
  const std::uint32_t dr = bitsAt(w, 10, 4);
  const char* nrWarning = rateWarning(nr, kRateNumerators.size());
  const char* drWarning = rateWarning(dr, kRateDenominators.size());
  if (nrWarning) log.log(nrWarning);
  if (drWarning) log.log(drWarning);
  // Without a quotient there is no rate to print; a later header may carry one.
  if (nrWarning || drWarning) return;
  const double rate = static_cast<double>(kRateNumerators[nr]) / kRateDenominators[dr];
  log.log("   Frame Rate = " + rateText(rate) + " (" + std::to_string(kRateNumerators[nr]) + "/" +
          std::to_string(kRateDenominators[dr]) + ")");
  s.reportDone = true;
}

void sequenceField(Vc1Parse& s, LogSink& log) {
  const std::uint32_t w = s.window;
  if (s.sequenceHeader == 5) {  // b0: PROFILE, LEVEL, COLORDIFF_FORMAT
    const std::uint32_t level = bitsAt(w, 3, 3);
    log.log(bitsAt(w, 6, 2) == 3 ? "   Advanced Profile" : "   Reserved Profile");
    log.log(level > 4 ? std::string("   Level = Reserved") : "   Level = " + std::to_string(level));
    log.log(bitsAt(w, 1, 2) == 1 ? "   Chroma Format = 4:2:0" : "   Chroma Format = Reserved");
  } else if (s.sequenceHeader == 1) {  // b4: MAX_CODED_WIDTH, MAX_CODED_HEIGHT in b2..b4
    log.log("   Size = " + std::to_string(2 * bitsAt(w, 12, 12) + 2) + "x" + std::to_string(2 * bitsAt(w, 0, 12) + 2));
  } else if (s.sequenceHeader == 0) {  // b5: PULLDOWN, INTERLACE, DISPLAY_EXT
    log.log("   Pulldown = " + std::to_string(bitsAt(w, 7, 1)));
    log.log("   Interlace = " + std::to_string(bitsAt(w, 6, 1)));
    if (bitsAt(w, 1, 1) == 1) s.displayExtension = 4;
  }
}

void displayField(Vc1Parse& s, LogSink& log) {
  const std::uint32_t w = s.window;
  if (s.displayExtension == 2) {  // b7: DISP_HORIZ_SIZE in b5..b7
    log.log("   Display Horizontal size = " + std::to_string(bitsAt(w, 3, 14) + 1));
  } else if (s.displayExtension == 0) {  // b9: DISP_VERT_SIZE in b7..b9, ASPECT_RATIO_FLAG, ASPECT_RATIO
    log.log("   Display Vertical size = " + std::to_string(bitsAt(w, 5, 14) + 1));
    if (bitsAt(w, 4, 1) == 0) return;
    const std::uint32_t aspect = bitsAt(w, 0, 4);
    if (aspect == kExplicitAspect) {
      s.aspectSizes = 2;
      return;
    }
    log.log(std::string("   Aspect ratio = ") + kAspectRatios[aspect]);
    s.aspectStep = true;
  }
}

// At b11: the window holds b10 (ASPECT_HORIZ_SIZE) and b11 (ASPECT_VERT_SIZE),
// each one less than its part of the ratio.
void explicitAspect(Vc1Parse& s, LogSink& log) {
  log.log("   Aspect ratio = " + std::to_string(bitsAt(s.window, 8, 8) + 1) + ":" +
          std::to_string(bitsAt(s.window, 0, 8) + 1));
  s.aspectStep = true;
}

void step(Vc1Parse& s, std::uint8_t byte, std::uint64_t pts, LogSink& log) {
  s.window = s.window << 8 | byte;
  if (s.window == kFrameStart) {
    ++s.frames;
    if (s.sequenceSeen) s.frameHeader = 4;
  } else if (s.frameHeader > 0) {
    if (--s.frameHeader == 0 && s.firstPts > 0 && --s.firstPts == 0)
      log.log("   First Video PTS = " + hex16(pts));
  } else if (s.window == kSequenceHeader) {
    if (!s.reportDone) {
      log.log("   Sequence Header found");
      s.sequenceHeader = 6;
    }
    if (!s.sequenceSeen) {
      log.log("   " + std::to_string(s.frames) + " frames before first I-frame");
      s.sequenceSeen = true;
      s.firstPts = 2;
    }
  } else if (s.sequenceHeader > 0) {
    --s.sequenceHeader;
    if (!s.reportDone) sequenceField(s, log);
  } else if (s.displayExtension > 0) {
    --s.displayExtension;
    if (!s.reportDone) displayField(s, log);
  } else if (s.aspectSizes > 0) {
    if (--s.aspectSizes == 0 && !s.reportDone) explicitAspect(s, log);
  } else if (s.aspectStep) {
    s.aspectStep = false;
    if (!s.reportDone && byte >> 7 == 1) s.frameRate = 2;
  } else if (s.frameRate > 0) {
    if (--s.frameRate == 0 && !s.reportDone) reportFrameRate(s, log);
  }
}

}  // namespace

void reportVc1(std::span<const std::uint8_t> run, std::uint64_t pts, LogSink& log) {
  Vc1Parse state;
  for (const std::uint8_t byte : run) step(state, byte, pts, log);
}

}  // namespace kx
