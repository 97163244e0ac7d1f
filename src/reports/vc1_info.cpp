#include "reports/vc1_info.h"

#include <array>
#include <charconv>
#include <string>

#include "base/hex_text.h"
#include "codecs/vc1_headers.h"
#include "reports/header_window.h"

namespace kx {
namespace {

// ASPECT_RATIO 1-14 and 0; 15 is not in the table: the header then spells the ratio out.
constexpr std::array<const char*, vc1::kExplicitAspect> kAspectRatios = {
    "unspecified",          "1:1 (square samples)",  "12:11 (704x576 4:3)",
    "10:11 (704x480 4:3)",  "16:11 (704x576 16:9)",  "40:33 (704x480 16:9)",
    "24:11 (352x576 4:3)",  "20:11 (352x480 4:3)",   "32:11 (352x576 16:9)",
    "80:33 (352x480 16:9)", "18:11 (48$576 4:3)",    "15:11 (48$480 4:3)",
    "64:33 (528x576 16:9)", "160:99 (528x480 16:9)", "Reserved"};

// The bytes after the sequence header start code are b0, b1, ...; each
// countdown names the field by the value it has after the byte that ends it.
struct Vc1Parse {
  HeaderWindow window;
  std::size_t read = 0;  // bytes of the sequence header read so far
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

// The sequence header as far as it has been read.
vc1::SequenceHeader sequenceSoFar(const Vc1Parse& s) {
  return *vc1::parseSequenceHeader(s.window.header<HeaderWindow::kKept>(s.read));
}

// General format, at most 15 significant digits, no trailing zeros, and '.'
// whatever the C locale says: 30000/1001 gives 29.97002997003.
std::string rateText(double rate) {
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, rate, std::chars_format::general, 15).ptr};
}

const char* rateWarning(std::uint8_t code, bool named) {
  if (code == 0) return "   Forbidden Frame Rate!";
  return named ? nullptr : "   Reserved Frame Rate!";
}

// Two bytes after FRAMERATE_FLAG's byte (b10, or b12 after explicit aspect
// sizes).
void reportFrameRate(Vc1Parse& s, LogSink& log) {
  const vc1::SequenceHeader h = sequenceSoFar(s);
  if (h.frameRateIndicator) {
    log.log("   Frame Rate =" + rateText((h.frameRateExp + 1) / 32.0));
    s.reportDone = true;
    return;
  }
  const auto numerator = vc1::frameRateNumerator(h.frameRateNr);
  const auto denominator = vc1::frameRateDenominator(h.frameRateDr);
  const char* nrWarning = rateWarning(h.frameRateNr, numerator.has_value());
  const char* drWarning = rateWarning(h.frameRateDr, denominator.has_value());
  if (nrWarning) log.log(nrWarning);
  if (drWarning) log.log(drWarning);
  // Without a quotient there is no rate to print; a later header may carry one.
  if (nrWarning || drWarning) return;
  const double rate = static_cast<double>(*numerator) / static_cast<double>(*denominator);
  log.log("   Frame Rate = " + rateText(rate) + " (" + std::to_string(*numerator) + "/" + std::to_string(*denominator) +
          ")");
  s.reportDone = true;
}

void sequenceField(Vc1Parse& s, LogSink& log) {
  if (s.sequenceHeader == 5) {  // b0: PROFILE, LEVEL, COLORDIFF_FORMAT
    const vc1::SequenceHeader h = sequenceSoFar(s);
    log.log(h.profile == vc1::kAdvancedProfile ? "   Advanced Profile" : "   Reserved Profile");
    log.log(h.level > 4 ? std::string("   Level = Reserved") : "   Level = " + std::to_string(h.level));
    log.log(h.colorDiffFormat == 1 ? "   Chroma Format = 4:2:0" : "   Chroma Format = Reserved");
  } else if (s.sequenceHeader == 1) {  // b4: MAX_CODED_WIDTH, MAX_CODED_HEIGHT in b2..b4
    const vc1::SequenceHeader h = sequenceSoFar(s);
    log.log("   Size = " + std::to_string(h.codedWidth()) + "x" + std::to_string(h.codedHeight()));
  } else if (s.sequenceHeader == 0) {  // b5: PULLDOWN, INTERLACE, DISPLAY_EXT
    const vc1::SequenceHeader h = sequenceSoFar(s);
    log.log("   Pulldown = " + std::to_string(int{h.pulldown}));
    log.log("   Interlace = " + std::to_string(int{h.interlace}));
    if (h.displayExtension) s.displayExtension = 4;
  }
}

void displayField(Vc1Parse& s, LogSink& log) {
  if (s.displayExtension == 2) {  // b7: DISP_HORIZ_SIZE in b5..b7
    log.log("   Display Horizontal size = " + std::to_string(sequenceSoFar(s).displayWidth + 1));
  } else if (s.displayExtension == 0) {  // b9: DISP_VERT_SIZE in b7..b9, ASPECT_RATIO_FLAG, ASPECT_RATIO
    const vc1::SequenceHeader h = sequenceSoFar(s);
    log.log("   Display Vertical size = " + std::to_string(h.displayHeight + 1));
    if (!h.aspectRatioFlag) return;
    if (h.aspectRatio == vc1::kExplicitAspect) {
      s.aspectSizes = 2;
      return;
    }
    log.log(std::string("   Aspect ratio = ") + kAspectRatios[h.aspectRatio]);
    s.aspectStep = true;
  }
}

// At b11: ASPECT_HORIZ_SIZE and ASPECT_VERT_SIZE, each one less than its
// part of the ratio.
void explicitAspect(Vc1Parse& s, LogSink& log) {
  const vc1::SequenceHeader h = sequenceSoFar(s);
  log.log("   Aspect ratio = " + std::to_string(h.aspectWidth + 1) + ":" + std::to_string(h.aspectHeight + 1));
  s.aspectStep = true;
}

void step(Vc1Parse& s, std::uint8_t byte, std::uint64_t pts, LogSink& log) {
  s.window.push(byte);
  ++s.read;
  if (s.window.at(vc1::kFrameCode)) {
    ++s.frames;
    if (s.sequenceSeen) s.frameHeader = 4;
  } else if (s.frameHeader > 0) {
    if (--s.frameHeader == 0 && s.firstPts > 0 && --s.firstPts == 0) log.log("   First Video PTS = " + hex16(pts));
  } else if (s.window.at(vc1::kSequenceCode)) {
    s.read = 0;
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
    if (!s.reportDone && sequenceSoFar(s).frameRateFlag) s.frameRate = 2;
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
