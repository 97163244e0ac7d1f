#include "reports/h264_info.h"

#include <array>
#include <string>

#include "base/hex_text.h"
#include "base/bit_reader.h"

namespace kx {
namespace {

// Access unit delimiter with nal_ref_idc 0; sequence parameter sets with
// nal_ref_idc 1 and 3 (2 is left unrecognised).
constexpr std::uint32_t kDelimiter = 0x00000109;
constexpr std::uint32_t kParameterSet1 = 0x00000127;
constexpr std::uint32_t kParameterSet3 = 0x00000167;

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
  std::uint32_t window = 0;  // the last four bytes read
  std::uint32_t accessUnits = 0;
  bool firstIFound = false;
  bool levelReported = false;
  bool delimiter = false;  // the byte after the delimiter's NAL header is next
  int parameterSet = 0;    // profile_idc, constraint flags, level_idc
  bool constraintSet3 = false;
  int firstPts = 0;
};

const char* profileLine(std::uint32_t profileIdc) {
  for (const auto& p : kProfiles)
    if (p.profileIdc == profileIdc) return p.line;
  return "   Unknown Profile";
}

std::string levelLine(std::uint32_t levelIdc, bool constraintSet3) {
  if (levelIdc == 11 && constraintSet3) return "   Level = 1b";
  return "   Level = " + std::to_string(levelIdc / 10) + std::to_string(levelIdc % 10);
}

void delimiterByte(H264Parse& s, std::uint8_t byte, std::uint32_t pts, LogSink& log) {
  const std::uint32_t primaryPicType = bitsAt(byte, 5, 3);
  if (!s.firstIFound && primaryPicType == 0) {
    log.log("   " + std::to_string(s.accessUnits) + " frames before first I-frame");
    s.firstIFound = true;
    s.firstPts = 2;
  }
  if (s.firstPts > 0 && --s.firstPts == 0) log.log("   First Video PTS = " + hex8(pts));
  ++s.accessUnits;
}

void parameterSetByte(H264Parse& s, std::uint8_t byte, LogSink& log) {
  if (s.parameterSet == 2) {
    log.log(profileLine(byte));
  } else if (s.parameterSet == 1) {
    s.constraintSet3 = bitsAt(byte, 4, 1) != 0;
  } else {
    log.log(levelLine(byte, s.constraintSet3));
    s.levelReported = true;
  }
}

void step(H264Parse& s, std::uint8_t byte, std::uint32_t pts, LogSink& log) {
  s.window = s.window << 8 | byte;
  if (s.window == kDelimiter) {
    s.delimiter = true;
  } else if (s.delimiter) {
    s.delimiter = false;
    delimiterByte(s, byte, pts, log);
  } else if (s.window == kParameterSet1 || s.window == kParameterSet3) {
    s.parameterSet = 3;
  } else if (s.parameterSet > 0) {
    --s.parameterSet;
    if (!s.levelReported) parameterSetByte(s, byte, log);
  }
}

}  // namespace

void reportH264(std::span<const std::uint8_t> run, std::uint32_t pts, LogSink& log) {
  H264Parse state;
  for (const std::uint8_t byte : run) step(state, byte, pts, log);
}

}  // namespace kx
