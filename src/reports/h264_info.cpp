/*
 * Logs what the H.264 headers in one payload run say: profile, level, the number of frames before
 * the first I-frame and a PTS. Bytes go one at a time through a window that recognises start
 * codes, and a small state machine decides whether each byte belongs to a delimiter or a parameter
 * set. The state lives for one run, so a header cut off by the run's end is reported only as far
 * as its bytes came.
 */
#include "reports/h264_info.h"

#include <array>
#include <string>

#include "base/hex_text.h"
#include "codecs/h264_headers.h"
#include "reports/header_window.h"

namespace kx {
namespace {

struct ProfileLine {
  std::uint32_t profileIdc;
  const char* line;
};
constexpr std::array<ProfileLine, 7> kProfiles = {{{66, "   Baseline Profile"},
                                                   {77, "   Main Profile"},
                                                   {88, "   Extended Profile"},
                                                   {100, "   High Profile"},
                                                   {110, "   High 10 Profile"},
                                                   {122, "   High 4:2:2 Profile"},
                                                   {144, "   High 4:4:4 Profile"}}};

struct H264Parse {
  HeaderWindow window;
  std::uint32_t accessUnits = 0;
  bool firstIFound = false;
  bool levelReported = false;
  bool delimiter = false;  // the byte after the delimiter's NAL header is next
  // Counts the bytes still to come: set to the full number at the start code, 0 when no parameter
  // set is being read.
  int parameterSet = 0;    // profile_idc, constraint flags, level_idc
  int firstPts = 0;
};

// Sequence parameter sets with nal_ref_idc 1 and 3 (2 is left unrecognised,
// as is an access unit delimiter whose nal_ref_idc is not 0).
bool parameterSetStart(const HeaderWindow& window) {
  const h264::NalHeader nal = h264::nalHeader(window.code());
  return !nal.forbiddenBit && nal.is(h264::NalType::SequenceParameterSet) && (nal.refIdc == 1 || nal.refIdc == 3);
}

const char* profileLine(std::uint32_t profileIdc) {
  for (const auto& p : kProfiles)
    if (p.profileIdc == profileIdc) return p.line;
  return "   Unknown Profile";
}

std::string levelLine(std::uint32_t levelIdc, bool constraintSet3) {
  // Level 11 is told from 1b only by the constraint flag. Other levels print two digits without a
  // point: 41 gives "41", 9 gives "09".
  if (levelIdc == 11 && constraintSet3) return "   Level = 1b";
  return "   Level = " + std::to_string(levelIdc / 10) + std::to_string(levelIdc % 10);
}

void delimiterByte(H264Parse& s, std::uint32_t pts, LogSink& log) {
  const auto type = h264::delimiterPictureType(s.window.header<2>(2));
  if (!s.firstIFound && type == h264::kPrimaryIntra) {
    // The count goes up at the end of this function, so the I-frame itself is left out: two
    // delimiters before it give "2 frames".
    log.log("   " + std::to_string(s.accessUnits) + " frames before first I-frame");
    s.firstIFound = true;
    // The line below takes this to 1 in the same call; the next delimiter takes it to 0 and logs
    // the PTS. A run without another delimiter logs none.
    s.firstPts = 2;
  }
  if (s.firstPts > 0 && --s.firstPts == 0) log.log("   First Video PTS = " + hex8(pts));
  ++s.accessUnits;
}

// The parameter set's first bytes: the profile after the first, the level
// after the third.
void parameterSetByte(H264Parse& s, LogSink& log) {
  // The caller has already counted this byte off, so with three bytes `parameterSet` is 2 at the
  // first and `read` is 1.
  const std::size_t read = h264::ProfileLevel::kBytes - static_cast<std::size_t>(s.parameterSet);
  const auto set = h264::parseProfileLevel(s.window.header<h264::ProfileLevel::kBytes>(read));
  if (read == 1) {
    log.log(profileLine(set->profileIdc));
  } else if (read == h264::ProfileLevel::kBytes) {
    log.log(levelLine(set->levelIdc, set->constraintSet3()));
    s.levelReported = true;
  }
}

void step(H264Parse& s, std::uint8_t byte, std::uint32_t pts, LogSink& log) {
  const bool code = s.window.push(byte);
  // Tested first, so that a new delimiter's own NAL byte is never taken for the payload of an
  // earlier header.
  if (s.window.at(h264::kDelimiterByte)) {
    s.delimiter = true;
  } else if (s.delimiter) {
    s.delimiter = false;
    delimiterByte(s, pts, log);
  } else if (code && parameterSetStart(s.window)) {
    s.parameterSet = h264::ProfileLevel::kBytes;
  } else if (s.parameterSet > 0) {
    // Counted down even once the level is reported, so later parameter sets are passed over
    // without a line.
    --s.parameterSet;
    if (!s.levelReported) parameterSetByte(s, log);
  }
}

}  // namespace

void reportH264(std::span<const std::uint8_t> run, std::uint32_t pts, LogSink& log) {
  H264Parse state;
  for (const std::uint8_t byte : run) step(state, byte, pts, log);
}

}  // namespace kx
